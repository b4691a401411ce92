// The host's monotonic clock in nanoseconds: the real clock of the board, and
// the pacing of the window view.
#pragma once

#include <cstdint>
#include <ctime>

namespace sim {

inline uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace sim
