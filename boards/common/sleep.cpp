/*
 * Keeps one stop flag for the whole process and waits towards a deadline on the monotonic clock.
 * Nothing clears the flag, so after a request every later sleep_us returns without sleeping.
 */
#include "sleep.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include "board_interface.h"

namespace ostrel::board {

namespace {

volatile std::sig_atomic_t stop_flag = 0;

} // namespace

void request_stop()
{
    stop_flag = 1;
}

bool stop_requested()
{
    return stop_flag != 0;
}

void sleep_us(uint64_t us)
{
    constexpr uint64_t kSliceUs = 50000;
    const uint64_t end = monotonic_us() + us;
    for (uint64_t now = monotonic_us(); now < end && !stop_requested(); now = monotonic_us()) {
        // The last slice is only what remains: 120000 us sleeps as 50000, 50000 and at most 20000.
        const uint64_t slice = end - now < kSliceUs ? end - now : kSliceUs;
        const timespec ts{static_cast<time_t>(slice / 1000000u), static_cast<long>(slice % 1000000u) * 1000L};
        if (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr) == EINTR)
            return;
    }
}

uint64_t monotonic_us()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

} // namespace ostrel::board
