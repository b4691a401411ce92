// Where the player's frames come from: a directory of numbered BMP files, a
// video through ffmpeg, or raw frames on standard input. Every source gives
// frames in glass order (video::Frame: rows from the top of the glass down).
#pragma once

#include <memory>
#include <string>

#include "one_bit.h"
#include "options.h"

namespace play {

enum class Fetch {
    frame,   // the next frame
    end,     // no more frames (and none later)
    stopped, // a stop was requested while waiting for input
    fault,   // error() says what failed
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual Fetch next(video::Frame &frame) = 0;
    // One line naming what failed; empty when it has been said already (the
    // BMP reader and ffmpeg say it themselves).
    const std::string &error() const { return error_; }

protected:
    std::string error_;
};

// DIR/1.bmp, DIR/2.bmp, ... up to the first missing number (then 1.bmp again
// with loop). DIR/1.bmp must exist. stop is asked when a read is interrupted.
std::unique_ptr<FrameSource> directory_source(const std::string &dir, bool loop, bool (*stop)());
// Raw 2048-byte frames from fd; stop is asked when a read is interrupted.
std::unique_ptr<FrameSource> stream_source(int fd, bool (*stop)());
// The video at rate, through ffmpeg (started again for loop).
std::unique_ptr<FrameSource> video_source(const std::string &path, video::Rate rate, int threshold, bool loop,
                                          bool (*stop)());

struct Opened {
    std::unique_ptr<FrameSource> source; // null when error is set
    video::Rate rate;                    // the rate to play at
    std::string error;                   // why the source cannot be played
    bool usage = false;                  // error is about the command line
    bool stopped = false;                // a stop came while it was being looked at
};

// The source that o.source names, with the rate to play it at.
Opened open_source(const Options &o, bool (*stop)());

} // namespace play
