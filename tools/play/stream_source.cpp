// Raw frames on a pipe or a file: the frames need nothing but copying.
#include <cstring>
#include <string>

#include "read_all.h"
#include "source.h"

namespace play {

namespace {

// Hands out whole frames only. The descriptor stays the caller's: nothing here closes it.
class StreamSource : public FrameSource {
public:
    StreamSource(int fd, bool (*stop)()) : fd_(fd), stop_(stop) {}

    Fetch next(video::Frame &frame) override
    {
        if (ended_)
            return Fetch::end;
        const video::ReadResult r = video::read_all(fd_, frame.data(), frame.size(), stop_);
        // The full count is tested first, so a complete frame is delivered whatever else the read
        // reports.
        if (r.got == frame.size()) {
            count_++;
            return Fetch::frame;
        }
        if (r.stopped)
            return Fetch::stopped;
        // Set before the error tests, so a fault is reported once and later calls return end
        // without reading again.
        ended_ = true;
        if (r.error != 0) {
            error_ = std::string("standard input: ") + strerror(r.error);
            return Fetch::fault;
        }
        if (r.got > 0) {
            // After 3 whole frames and 100 bytes more, this names frame 4 and 100 of its 2048
            // bytes.
            error_ = "standard input ended inside frame " + std::to_string(count_ + 1) + ", after " +
                     std::to_string(r.got) + " of its " + std::to_string(frame.size()) + " bytes";
            return Fetch::fault;
        }
        return Fetch::end;
    }

private:
    int fd_;
    bool (*stop_)();
    long count_ = 0;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<FrameSource> stream_source(int fd, bool (*stop)())
{
    return std::make_unique<StreamSource>(fd, stop);
}

} // namespace play
