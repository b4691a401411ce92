// When each frame is due, and which frames to drop, on a microsecond clock
// the caller reads. Frame k (from 0) is due at start + k / rate, computed
// exactly from the start, so no error adds up however long the run.
#pragma once

#include <cstdint>

#include "rate.h"

namespace play {

class Pacer {
public:
    explicit Pacer(video::Rate rate) : rate_(rate) {}

    // Frame 0 is due now: the moment the first frame is sent.
    void start(uint64_t now_us) { start_ = now_us; }

    uint64_t due(uint64_t k) const;
    // The frame to be sent next, counting those sent and dropped so far.
    uint64_t next() const { return sent_ + dropped_; }

    // Whether next() is to be dropped when it would be sent at now: only when
    // the frame after it is due already, so playing never lags by more than a
    // frame, and one slow frame costs nothing.
    bool behind(uint64_t now_us) const { return due(next() + 1) <= now_us; }
    // How long to wait at now before next() is due (0 when it is).
    uint64_t wait(uint64_t now_us) const;

    void drop() { dropped_++; }
    void sent() { sent_++; }

    uint64_t sent_count() const { return sent_; }
    uint64_t dropped_count() const { return dropped_; }
    uint64_t start_time() const { return start_; }
    // The end of the last frame's period: when the frame after it is due.
    uint64_t end_time() const { return due(next()); }

private:
    video::Rate rate_;
    uint64_t start_ = 0;
    uint64_t sent_ = 0;
    uint64_t dropped_ = 0;
};

} // namespace play
