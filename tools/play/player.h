// The playing loop: frames from a source to a screen, paced by the screen's
// clock. The screen is the panel in the program and a fake in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "one_bit.h"
#include "rate.h"
#include "report.h"
#include "source.h"

namespace play {

class Screen {
public:
    virtual ~Screen() = default;
    virtual uint64_t now_us() = 0;
    // Returns at t, or earlier once a stop is requested.
    virtual void wait_until(uint64_t t_us) = 0;
    // False when some of the frame's writes were not acknowledged.
    virtual bool show(const video::Frame &frame) = 0;
    virtual bool stop_requested() = 0;
    // Bit times of the bus writes so far.
    virtual uint64_t bit_times() = 0;
};

struct Outcome {
    bool fault = false; // the source failed; error says why (empty: said already)
    std::string error;
    Figures figures;    // of the run, when it did not fault
};

// Called after every frame sent, with the figures so far and the time.
using StatusFn = std::function<void(const Figures &, uint64_t now_us)>;

// Plays the source to its end or to a stop request. The first frame is sent
// at once; the clock is read after every frame sent. The time runs to the end
// of the last frame's period, or to the end of its transfer when that is
// later (a stop: to the stop).
Outcome run(FrameSource &source, Screen &screen, video::Rate rate, uint32_t bus_hz, const StatusFn &status);

} // namespace play
