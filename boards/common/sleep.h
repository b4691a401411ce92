// Waits on the monotonic clock that a stop request or a signal cuts short,
// for the boards on real hardware; the stop request itself
// (board_interface.h) is kept here, for every board.
#pragma once

#include <cstdint>

namespace ostrel::board {

// Sleeps us microseconds, in slices, so that a stop requested by another
// thread, or by a signal that came just before a slice, ends the wait
// within a slice; a signal during a slice ends it at once.
void sleep_us(uint64_t us);

// The monotonic clock in microseconds.
uint64_t monotonic_us();

} // namespace ostrel::board
