// Care for the panel over a long life: the page moved by a pixel now and
// then so that no pixel stays lit for months, and the hours in which it is
// dimmed or dark. Times of day are seconds since midnight, 0 to 86399.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stats {

constexpr int kDaySeconds = 24 * 3600;

// "HH:MM" or "HH:MM:SS", 00:00:00 to 23:59:59.
std::optional<int> parse_time_of_day(std::string_view text);

// From start up to (not including) end; one that ends before it starts runs
// past midnight (22:00-06:00).
struct Window {
    int start = 0, end = 0;
    bool contains(int second_of_day) const;
};

// "HH:MM-HH:MM"; start and end must differ.
std::optional<Window> parse_window(std::string_view text);

// The page's offset from its place: a cycle of four one-pixel steps, one
// step every period_minutes of running (0: never moves).
struct Shift {
    int dx = 0, dy = 0;
    bool operator==(const Shift &) const = default;
};
Shift shift_after(uint64_t running_us, int period_minutes);

// The time of day as the board's clock carries it on from a known moment:
// second_of_day at clock_us.
struct DayClock {
    int second_of_day = 0;
    uint64_t clock_us = 0;
    // The second of the day at the board's clock now_us (not before clock_us).
    int at(uint64_t now_us) const;
};

// How the panel is to be at a time of day: dark inside the blank window, at a
// quarter of the contrast in force inside the dim one.
struct Look {
    bool on = true;
    uint8_t contrast = 0;
    bool operator==(const Look &) const = default;
};
Look look_at(int second_of_day, uint8_t contrast, const std::optional<Window> &dim, const std::optional<Window> &blank);

} // namespace stats
