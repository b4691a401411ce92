// A video through ffmpeg; looping starts ffmpeg again, so memory stays one
// frame however long the video.
#include <memory>

#include "ffmpeg_video.h"
#include "source.h"

namespace play {

namespace {

class VideoSource : public FrameSource {
public:
    VideoSource(const std::string &path, const video::DecodeSettings &settings, bool loop)
        : path_(path), settings_(settings), loop_(loop)
    {
    }

    Fetch next(video::Frame &frame) override
    {
        for (;;) {
            if (ended_)
                return Fetch::end;
            if (!current_ && !start())
                return Fetch::fault;
            switch (current_->next(frame, error_)) {
            case video::Decoder::Result::frame:
                in_pass_++;
                return Fetch::frame;
            case video::Decoder::Result::stopped:
                return Fetch::stopped;
            case video::Decoder::Result::fault:
                ended_ = true;
                return Fetch::fault;
            case video::Decoder::Result::end:
                break;
            }
            current_.reset();
            ended_ = !loop_ || in_pass_ == 0;
            if (passes_ == 1 && in_pass_ == 0) {
                error_ = path_ + ": the video has no frames";
                return Fetch::fault;
            }
        }
    }

private:
    // The next pass: the one started ahead, or a fresh one. With a loop the
    // pass after it starts at once, so that its first frames wait in its pipe
    // when this one ends, and a restart costs no frame.
    bool start()
    {
        current_ = next_ ? std::move(next_) : open_pass();
        if (!current_) {
            ended_ = true;
            return false;
        }
        passes_++;
        in_pass_ = 0;
        if (loop_)
            next_ = open_pass(); // a failure shows when it is due
        return true;
    }

    // ffmpeg started on the video; null with error_ set when it cannot be.
    std::unique_ptr<video::Decoder> open_pass()
    {
        auto d = std::make_unique<video::Decoder>();
        error_ = d->open(path_, settings_);
        if (!error_.empty())
            return nullptr;
        return d;
    }

    std::string path_;
    video::DecodeSettings settings_;
    bool loop_;
    std::unique_ptr<video::Decoder> current_, next_;
    bool ended_ = false;
    long passes_ = 0;
    long in_pass_ = 0;
};

} // namespace

std::unique_ptr<FrameSource> video_source(const std::string &path, video::Rate rate, int threshold, bool loop,
                                          bool (*stop)())
{
    video::DecodeSettings settings;
    settings.rate = rate;
    settings.threshold = threshold;
    settings.stop = stop;
    return std::make_unique<VideoSource>(path, settings, loop);
}

} // namespace play
