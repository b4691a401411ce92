/*
 * Decides what kind of source the command line names and opens it. "-" is standard input, a
 * directory holds numbered frames, and whatever else stat finds is taken for a video. Checks run
 * before the source is created, so a failure comes back as an error with a null source.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ffmpeg_video.h"
#include "source.h"

namespace play {

namespace {

// Frames that carry no rate of their own.
constexpr video::Rate kDefaultRate{30, 1};

Opened fault(std::string message)
{
    Opened o;
    o.error = std::move(message);
    return o;
}

} // namespace

Opened open_source(const Options &o, bool (*stop)())
{
    Opened opened;
    // A rate given as an option wins; the default stands for frames and streams, and is probed
    // over for a video.
    opened.rate = o.fps.valid() ? o.fps : kDefaultRate;
    struct stat st {};
    const bool is_stream = o.source == "-";
    if (!is_stream && stat(o.source.c_str(), &st) != 0)
        return fault(o.source + ": " + strerror(errno));
    const bool is_video = !is_stream && !S_ISDIR(st.st_mode);
    // Tested before any source is opened; usage marks it as a command line error.
    if (o.threshold >= 0 && !is_video) {
        opened.error = "--threshold goes with a video, not with " +
                       (is_stream ? std::string("standard input") : "a directory of frames");
        opened.usage = true;
        return opened;
    }
    if (is_stream) {
        opened.source = stream_source(STDIN_FILENO, stop);
    } else if (!is_video) {
        // Frames count from 1, so the first file shows whether there is anything to play.
        const std::string first = o.source + "/1.bmp";
        if (access(first.c_str(), F_OK) != 0)
            return fault(errno == ENOENT ? o.source + ": no 1.bmp in it, so no frames to play"
                                         : first + ": " + strerror(errno));
        opened.source = directory_source(o.source, o.loop, stop);
    } else {
        if (access(o.source.c_str(), R_OK) != 0)
            return fault(o.source + ": " + strerror(errno));
        if (!video::installed("ffmpeg") || !video::installed("ffprobe"))
            return fault(std::string(video::kNoFfmpeg) + " to play a video");
        if (!o.fps.valid()) {
            bool stopped = false;
            if (std::string error = video::probe_rate(o.source, opened.rate, stop, &stopped); !error.empty()) {
                Opened failed = fault(error);
                // Lets the caller tell a stop during the probe from a real failure.
                failed.stopped = stopped;
                return failed;
            }
        }
        opened.source = video_source(o.source, opened.rate, o.threshold, o.loop, stop);
    }
    return opened;
}

} // namespace play
