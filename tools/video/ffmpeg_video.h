// A video file decoded by ffmpeg into one-bit panel frames, read through a
// pipe as it decodes: no file is written, and memory stays one frame however
// long the video is. The path goes to ffmpeg as a plain file (file:
// protocol), never through a shell.
//
// The picture is scaled to fit 128 x 128 with its aspect ratio kept, centred
// on black, brought to full-range grey (so black, the bars included, is 0,
// not the 16 of limited-range video) and then dithered or thresholded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "one_bit.h"
#include "rate.h"

namespace video {

struct DecodeSettings {
    int threshold = -1;          // 0 to 255: lit above it; below 0: Floyd-Steinberg
    Rate rate;                   // resampled to this rate (ffmpeg's fps filter); invalid: as decoded
    long max_frames = 0;         // stop after this many; 0: all of them
    bool (*stop)() = nullptr;    // asked when a read is interrupted by a signal: true ends it
};

// The message for a machine without ffmpeg (the caller adds what else to do).
extern const char kNoFfmpeg[];

// Whether program (ffmpeg, ffprobe) is on the PATH.
bool installed(const char *program);

// The video's own frame rate (its average rate, else its base rate).
// Returns "" or what went wrong; ffprobe's own message goes to standard error.
// stop (may be null) is asked when a read is interrupted by a signal: true
// ends ffprobe and sets *stopped.
std::string probe_rate(const std::string &path, Rate &rate, bool (*stop)() = nullptr, bool *stopped = nullptr);

class Decoder {
public:
    enum class Result { frame, end, stopped, fault };

    Decoder() = default;
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    ~Decoder() { close(); }

    // Starts ffmpeg. Returns "" or what went wrong.
    std::string open(const std::string &path, const DecodeSettings &settings);

    // The next frame; end once ffmpeg has sent all and ended well; fault (with
    // error set) when it failed, its own message being on standard error.
    Result next(Frame &frame, std::string &error);

    // Ends ffmpeg if it still runs (SIGKILL after a short grace); nothing is
    // reported. Children still running at exit are ended the same way.
    void close();

private:
    std::string path_;
    DecodeSettings settings_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::vector<uint8_t> grey_ = std::vector<uint8_t>(kGreyBytes);
};

} // namespace video
