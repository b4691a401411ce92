/*
 * Turns a fraction or a decimal into a reduced pair of whole numbers without floating point, so
 * 29.97 is held exactly as 2997/100. The caller's rate is written only on success.
 */
#include "rate.h"

#include <numeric>

namespace video {

namespace {

// Both parts stay at most 10^9, so that pacing by a rate works in 64 bits.
constexpr uint64_t kLimit = 1000000000;

// Scale ends as ten to the number of digits, so a tenth digit is refused, leading zeros included.
// Empty text passes as 0 with scale 1, which lets "25" and ".5" through.
bool digits(std::string_view text, uint64_t &value, uint64_t &scale)
{
    value = 0;
    scale = 1;
    for (char c : text) {
        if (c < '0' || c > '9' || scale >= kLimit)
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        scale *= 10;
    }
    return value < kLimit;
}

} // namespace

bool parse_rate(std::string_view text, Rate &rate)
{
    uint64_t num = 0, den = 1, scale = 1;
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        if (slash == 0 || slash + 1 == text.size() || !digits(text.substr(0, slash), num, scale) ||
            !digits(text.substr(slash + 1), den, scale))
            return false;
    } else {
        const size_t dot = text.find('.');
        const std::string_view whole = text.substr(0, dot);
        const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
        uint64_t w = 0, f = 0;
        if (whole.empty() && fraction.empty())
            return false;
        if (dot != std::string_view::npos && fraction.empty())
            return false;
        // w and den are at most 10^9, so the product fits in 64 bits before it is checked. "12.50"
        // gives 1250 over 100, reduced below to 25/2.
        if (!digits(whole, w, scale) || !digits(fraction, f, den) || w * den + f >= kLimit)
            return false;
        num = w * den + f;
    }
    if (num == 0 || den == 0)
        return false;
    const uint64_t g = std::gcd(num, den);
    rate = {num / g, den / g};
    return true;
}

std::string rate_text(Rate rate)
{
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

} // namespace video
