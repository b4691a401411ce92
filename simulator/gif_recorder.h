// An animated GIF of the pictures the glass shows, for people: lit pixels
// white on black, enlarged, looping, each picture shown for the board-clock
// time until the next one. Frames are written as they come, each only the
// rectangle that changed since the one before, so memory stays bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "glass.h"

namespace sim {

class GifRecorder {
public:
    // Starts the recording in a temporary file beside path.
    GifRecorder(const std::string &path, int scale);
    ~GifRecorder();
    GifRecorder(const GifRecorder &) = delete;
    GifRecorder &operator=(const GifRecorder &) = delete;

    // A picture that settled at now_ns on the board's clock.
    void picture(const Glass &glass, uint64_t now_ns);
    // Puts the recording as it stands at now_ns in place; it goes on.
    void close(uint64_t now_ns);
    // Ends the recording at now_ns and puts it in place. A recording in which
    // no picture settled shows the dark glass.
    void finish(uint64_t now_ns);

    // 0 while everything was written, else the errno of the first failure;
    // nothing more is written after one.
    int error() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sim
