// Numbered BMP frames, read as 'main ostrelbadapple' reads them (the one-bit
// reader drawing through the drawing library), but quietly.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "source.h"

namespace play {

namespace {

// The reader's hooks are process-wide, so is what they report.
bool refused = false;
bool (*stop_fn)() = nullptr;

void on_refusal(int)
{
    refused = true; // the reader has said why; returning makes it return 1
}

int on_interrupt()
{
    return stop_fn != nullptr && stop_fn();
}

class DirectorySource : public FrameSource {
public:
    DirectorySource(const std::string &dir, bool loop, bool (*stop)()) : dir_(dir), loop_(loop)
    {
        stop_fn = stop;
        GUI_BMP_SetExitHook(on_refusal);
        GUI_BMP_SetStopHook(on_interrupt);
    }

    Fetch next(video::Frame &frame) override
    {
        while (!ended_) {
            const std::string path = dir_ + "/" + std::to_string(number_) + ".bmp";
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
                // Played up to the first missing number; a loop starts again,
                // unless not even the first frame is left.
                ended_ = !loop_ || number_ == 1;
                number_ = 1;
                continue;
            }
            // Drawn as the demo draws: into a cleared image, here in glass
            // order (no rotation); the screen turns it for the panel.
            Paint_NewImage(frame.data(), 128, 128, ROTATE_0, BLACK);
            Paint_Clear(BLACK);
            refused = false;
            if (GUI_ReadBmp_Frame128(path.c_str()) == 0) {
                number_++;
                return Fetch::frame;
            }
            if (!refused)
                return Fetch::stopped;
            ended_ = true;
            return Fetch::fault;
        }
        return Fetch::end;
    }

private:
    std::string dir_;
    bool loop_;
    long number_ = 1;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<FrameSource> directory_source(const std::string &dir, bool loop, bool (*stop)())
{
    return std::make_unique<DirectorySource>(dir, loop, stop);
}

} // namespace play
