// A frame rate as an exact fraction, so that pacing by it never drifts and a
// rate ffmpeg reports (30000/1001) is kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace video {

struct Rate {
    uint64_t num = 0; // frames ...
    uint64_t den = 1; // ... per this many seconds
    bool valid() const { return num > 0 && den > 0; }
};

// "25", "29.97" or "30000/1001" (as ffprobe writes rates); false for anything
// else, for a rate that is not above 0, and for more digits than fit.
bool parse_rate(std::string_view text, Rate &rate);

// The rate as ffmpeg's fps filter takes it: "num/den".
std::string rate_text(Rate rate);

} // namespace video
