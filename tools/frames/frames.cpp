// ostrel-frames: writes the numbered frames the frame playback demo plays.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

#include "BMP_writer.h"
#include "animation.h"
#include "ffmpeg_video.h"
#include "replacing_file.h"
#include "standard_output.h"

namespace {

using video::Frame;

const char kUsage[] =
    "usage: ostrel-frames [--out DIR] [--count N] [--from VIDEO [--threshold LEVEL]]\n"
    "\n"
    "Writes DIR/1.bmp to DIR/N.bmp: 128 x 128 one-bit BMP frames for 'main ostrelbadapple',\n"
    "then removes the frames beyond N that an earlier, longer set left there (which the\n"
    "demo would play after these). Only files named <number>.bmp are written or removed in\n"
    "DIR; nothing else there is touched, also when the tool is interrupted. Another\n"
    "ostrel-frames writing into DIR at the same time is refused.\n"
    "\n"
    "  --out DIR          target directory, created when missing (default: frame128)\n"
    "  --count N          number of frames, 1 to 1000000 (default: 13148)\n"
    "  --from VIDEO       convert a video file of yours with ffmpeg instead of drawing the\n"
    "                     built-in animation; scaled to fit 128 x 128, dithered to one bit;\n"
    "                     a video shorter than N frames is repeated\n"
    "  --threshold LEVEL  with --from: light pixels brighter than LEVEL (0 to 255)\n"
    "                     instead of dithering\n"
    "  -h, --help         this text\n";

struct Options {
    std::string out = "frame128";
    long count = 13148;

    std::string video;
    int threshold = -1; // dither
};

constexpr long kMostFrames = 1000000;

[[noreturn]] void fail(const std::string &message)
{
    fprintf(stderr, "ostrel-frames: %s\n", message.c_str());
    exit(1);
}

[[noreturn]] void usage_error(const std::string &message)
{
    fprintf(stderr, "ostrel-frames: %s\n(try --help)\n", message.c_str());
    exit(2);
}

long number(const char *text, long lo, long hi, const char *what)
{
    char *end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        usage_error(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi) + ", not '" + text + "'");
    return v;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                usage_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            fputs(kUsage, stdout);
            exit(tool::finish(0));
        } else if (a == "--out") {
            o.out = value();
            if (o.out.empty())
                usage_error("--out needs a directory");
        } else if (a == "--count") {
            o.count = number(value(), 1, kMostFrames, "--count");
        } else if (a == "--from") {
            o.video = value();
            if (o.video.empty())
                usage_error("--from needs a video file");
        } else if (a == "--threshold") {
            o.threshold = static_cast<int>(number(value(), 0, 255, "--threshold"));
        } else {
            usage_error("unknown argument '" + a + "'");
        }
    }
    if (o.threshold >= 0 && o.video.empty())
        usage_error("--threshold goes with --from");
    return o;
}

class Progress {
public:
    explicit Progress(long total) : total_(total), tty_(isatty(STDERR_FILENO) != 0) {}
    void step(long done)
    {
        if (!tty_ || (done % 64 != 0 && done != total_))
            return;
        constexpr int kBar = 40;
        const int filled = static_cast<int>(done * kBar / total_);
        fprintf(stderr, "\rframes [%.*s%*s] %ld/%ld", filled, "########################################",
                kBar - filled, "", done, total_);
        if (done == total_)
            fputc('\n', stderr);
    }

private:
    long total_;
    bool tty_;
};

// The stop a signal asked for (SIGINT, SIGTERM, SIGHUP): the frame being
// written is finished, ffmpeg ended, and then the signal ends the tool as it
// would have.
volatile sig_atomic_t stop_signal = 0;

void on_stop(int sig)
{
    if (stop_signal == 0)
        stop_signal = sig;
}

bool stop_requested()
{
    return stop_signal != 0;
}

void catch_stops()
{
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read waiting for ffmpeg returns and sees the stop.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

[[noreturn]] void stopped()
{
    const int sig = stop_signal;
    fflush(stdout);
    signal(sig, SIG_DFL);
    raise(sig);
    exit(128 + sig); // not reached
}

// The video's frames, decoded as they are written: memory stays one frame
// however many are asked for. A video shorter than the count is decoded
// again from its start.
class VideoFrames {
public:
    // Before anything is written: ffmpeg and the video are there.
    static void check(const Options &o)
    {
        if (!video::installed("ffmpeg"))
            fail(std::string(video::kNoFfmpeg) + " or leave out --from to draw the built-in animation");
        if (access(o.video.c_str(), R_OK) != 0)
            fail(o.video + ": " + strerror(errno));
    }

    explicit VideoFrames(const Options &o) : o_(o)
    {
        settings_.threshold = o.threshold;
        settings_.max_frames = o.count;
        settings_.stop = stop_requested;
        open();
    }

    // The next frame; ends the tool on a stop or a failure.
    void next(Frame &frame)
    {
        for (;;) {
            std::string error;
            switch (decoder_.next(frame, error)) {
            case video::Decoder::Result::frame:
                in_pass_++;
                return;
            case video::Decoder::Result::stopped:
                decoder_.close();
                stopped();
            case video::Decoder::Result::fault:
                fail(error);
            case video::Decoder::Result::end:
                break;
            }
            if (in_pass_ == 0)
                fail(o_.video + ": the video has no frames");
            if (!said_repeat_) {
                printf("the video has %ld frames, repeated to fill %ld\n", in_pass_, o_.count);
                said_repeat_ = true;
            }
            open();
        }
    }

private:
    void open()
    {
        in_pass_ = 0;
        if (const std::string error = decoder_.open(o_.video, settings_); !error.empty())
            fail(error);
    }

    const Options &o_;
    video::DecodeSettings settings_;
    video::Decoder decoder_;
    long in_pass_ = 0;
    bool said_repeat_ = false;
};

// Holds DIR for this run: a second ostrel-frames there would remove this
// one's frames as "beyond" its own count. The lock goes with the process.
void lock_directory(const std::string &dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(dir + ": " + strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(errno == EWOULDBLOCK ? dir + ": another ostrel-frames is writing there" : dir + ": " + strerror(errno));
}

// n when name is "<n>.bmp" as this tool writes it (no sign, no leading
// zero, n at most kMostFrames), else 0.
long frame_number(const char *name)
{
    long n = 0;
    const char *p = name;
    for (; *p >= '0' && *p <= '9' && n <= kMostFrames; p++)
        n = n * 10 + (*p - '0');
    const bool canonical = p != name && *name != '0' && std::strcmp(p, ".bmp") == 0;
    return canonical && n <= kMostFrames ? n : 0;
}

// Removes the frames numbered above count in dir; says how many there were.
void remove_frames_beyond(const std::string &dir, long count)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        fail(dir + ": " + strerror(errno));
    long removed = 0, lowest = 0, highest = 0;
    while (const dirent *e = readdir(d)) {
        const long n = frame_number(e->d_name);
        struct stat st{};
        const std::string path = dir + "/" + e->d_name;
        if (n <= count || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (unlink(path.c_str()) != 0)
            fail(path + ": " + strerror(errno));
        removed++;
        lowest = lowest == 0 || n < lowest ? n : lowest;
        highest = n > highest ? n : highest;
    }
    closedir(d);
    if (removed > 0)
        printf("removed %ld frames beyond %ld that an earlier set left (%ld.bmp to %ld.bmp)\n", removed, count,
               lowest, highest);
}

} // namespace

int main(int argc, char **argv)
{
    tool::start_output("ostrel-frames");
    const Options o = parse(argc, argv);
    // A file size limit reached makes a write fail, reported like any other,
    // instead of ending the tool in the middle of a frame.
    signal(SIGXFSZ, SIG_IGN);
    catch_stops();
    // Any other signal that ends the tool takes the frame being written with it.
    files::remove_temporaries_on_signals();
    if (!o.video.empty())
        VideoFrames::check(o);

    if (mkdir(o.out.c_str(), 0777) != 0 && errno != EEXIST)
        fail(o.out + ": " + strerror(errno));
    struct stat st{};
    if (stat(o.out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        fail(o.out + ": not a directory");
    lock_directory(o.out);
    std::unique_ptr<VideoFrames> video;
    if (!o.video.empty())
        video = std::make_unique<VideoFrames>(o);

    Progress progress(o.count);
    Frame frame{};
    for (long n = 1; n <= o.count; n++) {
        if (!video)
            draw_animation_frame(static_cast<int>(n), frame.data());
        else
            video->next(frame);
        const std::string path = o.out + "/" + std::to_string(n) + ".bmp";
        if (BMP_WriteFrame128(path.c_str(), frame.data()) != 0)
            fail(path + ": " + strerror(errno));
        progress.step(n);
        if (stop_requested()) {
            video.reset(); // ends ffmpeg first
            stopped();
        }
    }
    video.reset();
    printf("wrote %ld frames to %s/\n", o.count, o.out.c_str());
    remove_frames_beyond(o.out, o.count);
    return tool::finish(0);
}
