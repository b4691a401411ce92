/*
 * Works out how the panel should look from the time of day and the time it has run.
 * parse_time_of_day and parse_window turn option text into seconds since midnight; DayClock::at
 * gives the current second in the same unit, and look_at tests it against the windows. The
 * functions keep no state, so the caller passes in the clock readings.
 */
#include "care.h"

namespace stats {

namespace {

// Exactly two digits, at most max.
std::optional<int> two_digits(std::string_view text, int max)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return std::nullopt;
    const int v = (text[0] - '0') * 10 + (text[1] - '0');
    if (v > max)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<int> parse_time_of_day(std::string_view text)
{
    // Checked before anything else, as the fixed offsets below reach up to text[7].
    if (text.size() != 5 && text.size() != 8)
        return std::nullopt;
    const auto h = two_digits(text.substr(0, 2), 23);
    const auto m = two_digits(text.substr(3, 2), 59);
    const auto s = text.size() == 8 ? two_digits(text.substr(6, 2), 59) : std::optional<int>(0);
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':') || !h || !m || !s)
        return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

bool Window::contains(int t) const
{
    if (start < end)
        return t >= start && t < end;
    // For 22:00-06:00, 23:00 passes the first test and 05:00 the second.
    return t >= start || t < end;
}

std::optional<Window> parse_window(std::string_view text)
{
    if (text.size() != 11 || text[5] != '-')
        return std::nullopt;
    const auto start = parse_time_of_day(text.substr(0, 5));
    const auto end = parse_time_of_day(text.substr(6, 5));
    if (!start || !end || *start == *end)
        return std::nullopt;
    return Window{*start, *end};
}

Shift shift_after(uint64_t running_us, int period_minutes)
{
    if (period_minutes <= 0)
        return {};
    static constexpr Shift cycle[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With a period of 5, 12 minutes of running is step 2, offset {1, 1}.
    const uint64_t step = running_us / (static_cast<uint64_t>(period_minutes) * 60000000u);
    return cycle[step % 4];
}

int DayClock::at(uint64_t now_us) const
{
    const uint64_t passed = now_us > clock_us ? (now_us - clock_us) / 1000000u : 0;
    // From 86390, 20 seconds on gives 10.
    return static_cast<int>((static_cast<uint64_t>(second_of_day) + passed % kDaySeconds) % kDaySeconds);
}

Look look_at(int second_of_day, uint8_t contrast, const std::optional<Window> &dim, const std::optional<Window> &blank)
{
    if (blank && blank->contains(second_of_day))
        return {false, contrast};
    // Tried after the blank window, which wins where the two overlap.
    if (dim && dim->contains(second_of_day))
        return {true, static_cast<uint8_t>(contrast / 4)};
    return {true, contrast};
}

} // namespace stats
