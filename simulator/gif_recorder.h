// An animated GIF of the pictures the glass shows, for people: lit pixels
// white on black, enlarged, looping, each picture shown for the board-clock
// time until the next one. Frames are written as they come, each only the
// rectangle that changed since the one before, so memory stays bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output.h"

namespace sim {

class GifRecorder : public Output {
public:
    // Starts the recording in a temporary file beside path.
    GifRecorder(const std::string &path, int scale);
    ~GifRecorder() override;
    GifRecorder(const GifRecorder &) = delete;
    GifRecorder &operator=(const GifRecorder &) = delete;

    bool wants_pictures() const override { return true; }
    void picture(const Glass &glass, uint64_t now_ns) override;
    // Commands alone (display off, contrast) change what a person sees too,
    // once the recording has begun with a settled picture.
    void paused(const Glass &glass, uint64_t now_ns) override;
    // Puts the recording as it stands in place; it goes on.
    void close(const Moment &m) override;
    // Ends the recording and puts it in place. A recording in which no
    // picture settled shows the dark glass.
    void exit(const Moment &m, bool changed) override;

    // 0 while everything was written, else the errno of the first failure
    // (said on standard error); nothing more is written after one.
    int error() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sim
