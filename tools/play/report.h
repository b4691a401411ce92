// What the player says about a run: the status line while it plays and the
// summary at the end.
#pragma once

#include <cstdint>
#include <string>

namespace play {

struct Figures {
    uint64_t frames = 0;     // sent
    uint64_t dropped = 0;
    uint64_t refused = 0;    // sent, but some of their writes not acknowledged
    uint64_t elapsed_us = 0; // from the first frame's due time
    uint64_t bit_times = 0;  // of the frames' own writes
    uint32_t bus_hz = 0;     // the clock those bits ran at
};

// "played F frames in S.SS s: X.X fps, D dropped, bus busy B%, N bit-times per frame",
// with ", R refused" after "D dropped" when R > 0.
std::string summary_line(const Figures &f);

// "frame F  X.X fps  D dropped  bus busy B%", for a terminal.
std::string status_line(const Figures &f);

} // namespace play
