// A video through ffmpeg; looping starts ffmpeg again, so memory stays one
// frame however long the video.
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
            if (!open_ && !start()) {
                ended_ = true;
                return Fetch::fault;
            }
            switch (decoder_.next(frame, error_)) {
            case video::Decoder::Result::frame:
                in_pass_++;
                return Fetch::frame;
            case video::Decoder::Result::stopped:
                return Fetch::stopped;
            case video::Decoder::Result::fault:
                open_ = false;
                ended_ = true;
                return Fetch::fault;
            case video::Decoder::Result::end:
                break;
            }
            open_ = false;
            ended_ = !loop_ || in_pass_ == 0;
            if (passes_ == 1 && in_pass_ == 0) {
                error_ = path_ + ": the video has no frames";
                return Fetch::fault;
            }
        }
    }

private:
    bool start()
    {
        error_ = decoder_.open(path_, settings_);
        open_ = error_.empty();
        passes_++;
        in_pass_ = 0;
        return open_;
    }

    std::string path_;
    video::DecodeSettings settings_;
    bool loop_;
    video::Decoder decoder_;
    bool open_ = false;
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
