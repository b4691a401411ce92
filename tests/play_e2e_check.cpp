// ostrel-play end to end: each source, the pacing on the board's clock, the
// summary against the board's own statistics, the faults, Ctrl-C and the
// other stops, run as processes on the simulated board in virtual time.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "one_bit.h"
#include "picture_file.h"
#include "run_process.h"
#include "video_clips.h"

namespace fs = std::filesystem;

namespace {

using Frame = video::Frame;

struct Summary {
    long frames = -1, dropped = -1, busy = -1, bits = -1;
    double seconds = -1, fps = -1;
};

// The one line on standard output, exactly in its form.
Summary summary_of(const std::string &out)
{
    static const std::regex form(
        R"(played (\d+) frames in (\d+\.\d\d) s: (\d+\.\d) fps, (\d+) dropped, bus busy (\d+)%, (\d+) bit-times per frame\n)");
    std::smatch m;
    Summary s;
    EXPECT_TRUE(std::regex_match(out, m, form)) << out;
    if (m.size() == 7) {
        s.frames = std::stol(m[1]);
        s.seconds = std::stod(m[2]);
        s.fps = std::stod(m[3]);
        s.dropped = std::stol(m[4]);
        s.busy = std::stol(m[5]);
        s.bits = std::stol(m[6]);
    }
    return s;
}

struct Stats {
    long long writes = -1, wire_bits = -1, pictures = -1;
    double bus_ms = -1;
    long hz = -1;
};

// The board's own "sim: ..." line.
Stats stats_of(const std::string &err)
{
    static const std::regex line(
        R"(sim: (\d+) i2c writes, \d+ payload bytes, (\d+) wire bits, ([\d.]+) ms bus time at (\d+) Hz, (\d+) pictures)");
    std::smatch m;
    Stats s;
    EXPECT_TRUE(std::regex_search(err, m, line)) << err;
    if (m.size() == 6) {
        s.writes = std::stoll(m[1]);
        s.wire_bits = std::stoll(m[2]);
        s.bus_ms = std::stod(m[3]);
        s.hz = std::stol(m[4]);
        s.pictures = std::stoll(m[5]);
    }
    return s;
}

// The SPI figures the board's line appends: bytes, milliseconds, clock.
struct SpiStats {
    long long bytes = -1;
    double ms = -1;
    long hz = -1;
};

SpiStats spi_stats_of(const std::string &err)
{
    static const std::regex figures(R"(, \d+ spi writes, (\d+) spi bytes, ([\d.]+) ms spi time at (\d+) Hz\n)");
    std::smatch m;
    SpiStats s;
    EXPECT_TRUE(std::regex_search(err, m, figures)) << err;
    if (m.size() == 4) {
        s.bytes = std::stoll(m[1]);
        s.ms = std::stod(m[2]);
        s.hz = std::stol(m[3]);
    }
    return s;
}

// A frame file as the demo's reader reads it, in glass order.
Frame frame_file(const std::string &path)
{
    Frame f{};
    Paint_NewImage(f.data(), 128, 128, ROTATE_0, BLACK);
    testing::internal::CaptureStdout();
    GUI_ReadBmp(path.c_str(), 0, 0);
    testing::internal::GetCapturedStdout();
    return f;
}

sim::Glass glass_of(const Frame &f)
{
    sim::Glass g;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            g.lit[static_cast<size_t>(y * 128 + x)] = (f[static_cast<size_t>(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
    return g;
}

// Every settled picture the board wrote, as glass in order.
std::vector<sim::Glass> pictures(const std::string &dir)
{
    std::vector<sim::Glass> all;
    for (int n = 1;; n++) {
        char name[32];
        snprintf(name, sizeof name, "/%06d.pbm", n);
        sim::Glass g;
        if (!fs::exists(dir + name) || !sim::read_pbm(dir + name, g))
            break;
        g.contrast = 0;
        all.push_back(g);
    }
    return all;
}

// Whether a board trace ends with the hardware released (DEV_ModuleExit).
bool released(const std::string &trace)
{
    const std::string tail = "i2c-end\npin-function 8 ALT0\nclose\n";
    return trace.size() >= tail.size() && trace.compare(trace.size() - tail.size(), tail.size(), tail) == 0;
}

bool same_lit(const sim::Glass &a, const sim::Glass &b)
{
    return a.lit == b.lit;
}

std::vector<Frame> random_frames(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Frame> frames(static_cast<size_t>(n));
    for (Frame &f : frames)
        for (uint8_t &b : f)
            b = static_cast<uint8_t>(rng());
    return frames;
}

std::string write_stream(const std::string &path, const std::vector<Frame> &frames, size_t extra = 0)
{
    std::ofstream out(path, std::ios::binary);
    for (const Frame &f : frames)
        out.write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
    out << std::string(extra, '\x55');
    return path;
}

class PlayTest : public ::testing::Test {
protected:
    // The default animation's first 60 frames, drawn once by the frame tool.
    static void SetUpTestSuite()
    {
        animation = testing::TempDir() + "/ostrel-play-animation-" + std::to_string(getpid());
        fs::remove_all(animation);
        const ProcessResult r = run_process({FRAMES_TOOL, "--out", animation, "--count", "60"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (int n = 1; n <= 60; n++)
            animation_frames.push_back(frame_file(animation + "/" + std::to_string(n) + ".bmp"));
    }
    static void TearDownTestSuite() { fs::remove_all(animation); }

    ProcessResult play(std::vector<std::string> args, Env env = {}, const std::string &in = "")
    {
        frames_dir = scratch_dir("pictures");
        args.insert(args.begin(), PLAY_PROGRAM);
        env.insert(env.begin(), {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"},
                                 {"OSTREL_SIM_FRAMES", frames_dir}, {"OSTREL_SIM_STATS", "1"}});
        const std::string input = in.empty() ? "/dev/null" : in;
        return run_process(args, env, "", [input] {
            const int fd = open(input.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
                _exit(125);
        });
    }

    // The board's wire bits before the first frame (start-up and controls),
    // from a run with nothing to play.
    long long start_up_bits(std::vector<std::string> args = {})
    {
        args.push_back("-");
        const ProcessResult r = play(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summary_of(r.out).frames, 0);
        return stats_of(r.err).wire_bits;
    }

    static inline std::string animation;
    static inline std::vector<Frame> animation_frames;
    std::string frames_dir;
};

} // namespace

TEST_F(PlayTest, TheAnimationAt30FpsAnd400kHzShowsEveryFrameOnTime)
{
    const long long start_up = start_up_bits();
    const ProcessResult r = play({animation});
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summary_of(r.out);
    EXPECT_EQ(s.frames, 60);
    EXPECT_EQ(s.dropped, 0);
    EXPECT_EQ(s.seconds, 2.00);
    EXPECT_EQ(s.fps, 30.0);
    // The glass after each frame is that frame.
    const std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 60u);
    for (size_t k = 0; k < shown.size(); k++)
        EXPECT_TRUE(same_lit(shown[k], glass_of(animation_frames[k]))) << "frame " << k + 1;
    // The figures against the board's own: the frames' bits, and their bus
    // time over the two seconds.
    const Stats board = stats_of(r.err);
    EXPECT_EQ(board.pictures, 60);
    EXPECT_NEAR(s.bits * 60.0, static_cast<double>(board.wire_bits - start_up), 60);
    EXPECT_NEAR(s.busy, 100.0 * static_cast<double>(board.wire_bits - start_up) / board.hz / 2.0, 1.0);
    EXPECT_LT(s.bits, 19530) << "a delta never costs more than a whole frame";
}

TEST_F(PlayTest, OnASlowBusLateFramesAreDroppedTheRestShownInOrder)
{
    const ProcessResult r = play({"--bus-hz", "100000", animation});
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summary_of(r.out);
    EXPECT_GT(s.dropped, 0);
    EXPECT_EQ(s.frames + s.dropped, 60);
    EXPECT_EQ(s.seconds, 2.00);
    const std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(static_cast<long>(shown.size()), s.frames);
    // Each picture is a later frame than the one before; the last is the last.
    size_t next = 0;
    for (const sim::Glass &g : shown) {
        while (next < animation_frames.size() && !same_lit(g, glass_of(animation_frames[next])))
            next++;
        ASSERT_LT(next, animation_frames.size()) << "a picture that is no later frame";
        next++;
    }
    EXPECT_EQ(next, 60u);
    EXPECT_EQ(stats_of(r.err).hz, 100000);
}

// The module strapped for SPI: the same pictures on time; the figures are
// the SPI clock's (8 bit times a byte) at the rate the board runs.
TEST_F(PlayTest, OnSpiTheAnimationIsShownAsOnI2c)
{
    const Env on_spi = {{"OSTREL_SIM_PANEL", "spi"}};
    const std::vector<std::string> bus = {"--bus", "spi", "--spi-hz", "8000000"};
    std::vector<std::string> args = bus;
    args.push_back("-");
    ProcessResult r = play(args, on_spi);
    ASSERT_EQ(r.status, 0) << r.err;
    const long long start_up = spi_stats_of(r.err).bytes;

    args.back() = animation;
    r = play(args, on_spi);
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summary_of(r.out);
    EXPECT_EQ(s.frames, 60);
    EXPECT_EQ(s.dropped, 0);
    EXPECT_EQ(s.seconds, 2.00);
    const std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 60u);
    for (size_t k = 0; k < shown.size(); k++)
        EXPECT_TRUE(same_lit(shown[k], glass_of(animation_frames[k]))) << "frame " << k + 1;
    const SpiStats board = spi_stats_of(r.err);
    EXPECT_EQ(board.hz, 8333333);
    EXPECT_NEAR(s.bits * 60.0, 8.0 * static_cast<double>(board.bytes - start_up), 60);
    EXPECT_NEAR(s.busy, 100.0 * 8 * static_cast<double>(board.bytes - start_up) / board.hz / 2.0, 1.0);
    EXPECT_EQ(stats_of(r.err).writes, 0) << "nothing on I2C";

    // Faster than the bus at 4 MHz can carry: frames are dropped, not late.
    r = play({"--bus", "spi", "--fps", "3000", animation}, on_spi);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(summary_of(r.out).dropped, 0);
    EXPECT_EQ(spi_stats_of(r.err).hz, 4032258);
}

TEST_F(PlayTest, RawFramesOnStandardInput)
{
    const std::string dir = scratch_dir("stream");
    const std::vector<Frame> frames = random_frames(3, 1);
    ProcessResult r = play({"-"}, {}, write_stream(dir + "/three", frames));
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summary_of(r.out);
    EXPECT_EQ(s.frames, 3);
    EXPECT_EQ(s.seconds, 0.10);
    std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t k = 0; k < 3; k++)
        EXPECT_TRUE(same_lit(shown[k], glass_of(frames[k]))) << k;

    // Ending inside a frame: the frames before it shown, then the fault.
    r = play({"--fps", "12.5", "-"}, {}, write_stream(dir + "/cut", {frames[0], frames[1]}, 5));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ostrel-play: standard input ended inside frame 3, after 5 of its 2048 bytes\n"),
              std::string::npos)
        << r.err;
    shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(same_lit(shown[1], glass_of(frames[1])));
}

TEST_F(PlayTest, ModesContrastAndInversion)
{
    const std::string dir = scratch_dir("modes");
    const std::vector<Frame> frames = random_frames(4, 2);
    const std::string stream = write_stream(dir + "/four", frames);
    // bytes: the demo's own display, a two-byte write a byte: 167 ms a frame
    // at 400 kHz, so slowly enough that none is dropped.
    ProcessResult r = play({"--mode", "bytes", "--fps", "5", "-"}, {}, stream);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary_of(r.out).bits, 66845);
    EXPECT_EQ(summary_of(r.out).dropped, 0);
    EXPECT_TRUE(same_lit(pictures(frames_dir).at(3), glass_of(frames[3])));
    // burst: a page a transaction, whole frames.
    r = play({"--mode", "burst", "-"}, {}, stream);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(summary_of(r.out).bits, 19530);
    EXPECT_TRUE(same_lit(pictures(frames_dir).at(3), glass_of(frames[3])));
    // Inverted: the glass is the frame's negative; the contrast goes as asked.
    const std::string trace = dir + "/trace";
    r = play({"--invert", "--contrast", "7", "-"}, {{"OSTREL_SIM_TRACE", trace}}, stream);
    ASSERT_EQ(r.status, 0) << r.err;
    sim::Glass negative = glass_of(frames[3]);
    for (uint8_t &p : negative.lit)
        p = !p;
    EXPECT_TRUE(same_lit(pictures(frames_dir).at(3), negative));
    EXPECT_NE(read_file(trace).find("i2c-write 00 81 07 ack\n"), std::string::npos);
}

TEST_F(PlayTest, Faults)
{
    const std::string dir = scratch_dir("faults");
    fs::create_directories(dir + "/empty");
    fs::create_directories(dir + "/bad");
    for (int n = 1; n <= 2; n++)
        fs::copy_file(animation + "/" + std::to_string(n) + ".bmp", dir + "/bad/" + std::to_string(n) + ".bmp");
    std::ofstream(dir + "/bad/3.bmp") << "BM not really";
    std::ofstream(dir + "/clip.mp4") << "not a video";
    const struct {
        std::vector<std::string> args;
        Env env;
        std::string err; // the one line, or the end of what is said
        size_t shown;
    } cases[] = {
        {{dir + "/nothing"}, {}, "ostrel-play: " + dir + "/nothing: No such file or directory\n", 0},
        {{dir + "/empty"}, {}, "ostrel-play: " + dir + "/empty: no 1.bmp in it, so no frames to play\n", 0},
        {{dir + "/bad"}, {}, dir + "/bad/3.bmp: ", 2},
        {{dir + "/clip.mp4"}, {{"PATH", dir + "/empty"}},
         "ostrel-play: ffmpeg is not installed; install it (sudo apt-get install ffmpeg) to play a video\n", 0},
        // The board's own reason, on the panel API's word.
        {{"-"}, {{"OSTREL_SIM_FAIL", "init"}}, "ostrel-play: sim: the board was told to fail its start-up (OSTREL_SIM_FAIL=init)\n", 0},
    };
    for (const auto &c : cases) {
        const ProcessResult r = play(c.args, c.env);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << "no summary after a fault: " << c.args[0];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(pictures(frames_dir).size(), c.shown) << c.args[0];
    }
    // The bad frame's line names it, once; the frames before it stayed right;
    // the hardware is released.
    ProcessResult r = play({dir + "/bad"}, {{"OSTREL_SIM_TRACE", dir + "/trace"}});
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "its line and the board's stats: " << r.err;
    EXPECT_TRUE(same_lit(pictures(frames_dir).at(1), glass_of(animation_frames[1])));
    EXPECT_TRUE(released(read_file(dir + "/trace")));
    if (have_ffmpeg()) {
        // ffmpeg's message is passed on, then what failed.
        r = play({dir + "/clip.mp4"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const size_t ours = r.err.find("ostrel-play: ffmpeg could not read " + dir + "/clip.mp4 (its message is above)\n");
        EXPECT_NE(ours, std::string::npos) << r.err;
        EXPECT_GT(ours, 0u) << "ffmpeg's own message comes first";
    }
}

TEST_F(PlayTest, UsageErrorsAndHelp)
{
    ProcessResult r = run_process({PLAY_PROGRAM, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: ostrel-play ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"--fps", "0", "x"},
                                                 {"--bus-hz", "fast", "x"}, {"--mode", "slow", "x"},
                                                 {"--loop", "-"}, {"--frobnicate", "x"}, {"--threshold", "9", "-"}}) {
        r = play(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "no SOURCE" : args[0]);
        EXPECT_EQ(r.out, "");
        // One line, then the usage.
        const size_t first = r.err.find('\n');
        EXPECT_EQ(r.err.rfind("ostrel-play: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(first + 1).rfind("usage: ostrel-play ", 0), 0u) << r.err;
    }
}

TEST_F(PlayTest, CtrlCStopsAtTheChosenPictureWithTheSummary)
{
    for (int at : {1, 5}) {
        const std::string trace = scratch_dir("trace") + "/trace";
        const ProcessResult r = play({animation}, {{"OSTREL_SIM_SIGINT_AT", "picture:" + std::to_string(at)},
                                                   {"OSTREL_SIM_TRACE", trace}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(released(read_file(trace)));
        const Summary s = summary_of(r.out);
        EXPECT_EQ(s.frames, at);
        EXPECT_EQ(pictures(frames_dir).size(), static_cast<size_t>(at));
        // Up to the stop, right after the last frame was sent (the first is a
        // whole frame: 49 ms at 400 kHz; the later ones changes only).
        EXPECT_GE(s.seconds, (at - 1) / 30.0);
        EXPECT_LE(s.seconds, (at - 1) / 30.0 + 0.05);
    }
    // Looping: the frames again from the first.
    const std::string dir = scratch_dir("three");
    for (int n = 1; n <= 3; n++)
        fs::copy_file(animation + "/" + std::to_string(n) + ".bmp", dir + "/" + std::to_string(n) + ".bmp");
    const ProcessResult r = play({"--loop", dir}, {{"OSTREL_SIM_SIGINT_AT", "picture:7"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary_of(r.out).frames, 7);
    const std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 7u);
    for (size_t k = 0; k < 7; k++)
        EXPECT_TRUE(same_lit(shown[k], glass_of(animation_frames[k % 3]))) << k;
}

TEST_F(PlayTest, TermAndHangUpStopAPlayerWaitingForInput)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        // One frame and a few bytes, and a writer that then stalls.
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        const std::string dir = scratch_dir("stalled");
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], STDIN_FILENO);
            close(in[1]);
            freopen((dir + "/out").c_str(), "w", stdout);
            freopen((dir + "/err").c_str(), "w", stderr);
            setenv("OSTREL_SIM_CLOCK", "virtual", 1);
            setenv("OSTREL_SIM_VIEW", "none", 1);
            exec_program({PLAY_PROGRAM, "-"});
        }
        close(in[0]);
        const Frame f = random_frames(1, 3)[0];
        ASSERT_EQ(write(in[1], f.data(), f.size()), 2048);
        ASSERT_EQ(write(in[1], f.data(), 10), 10);
        // Once all is read it waits inside the second frame: stop it there
        // (again and again, should a signal come just before its read).
        int unread = 1;
        while (unread > 0 && ioctl(in[1], FIONREAD, &unread) == 0)
            sched_yield();
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, sig);
            sched_yield();
        }
        close(in[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(sig) << " " << status;
        EXPECT_EQ(summary_of(read_file(dir + "/out")).frames, 1) << strsignal(sig);
    }
}

TEST_F(PlayTest, ABusErrorIsSaidOnceAndTheNextFrameRepairsTheGlass)
{
    const std::string dir = scratch_dir("nack");
    const std::vector<Frame> frames = random_frames(3, 4);
    // Random frames change every page: each costs the same writes as the first.
    ProcessResult r = play({"-"}, {}, write_stream(dir + "/one", {frames[0]}));
    const long long after_first = stats_of(r.err).writes;
    // A write in the middle of the second frame is refused; the third repairs the glass.
    r = play({"-"}, {{"OSTREL_SIM_FAIL", "nack:" + std::to_string(after_first + 5)}}, write_stream(dir + "/s", frames));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary_of(r.out).frames, 3);
    const size_t said = r.err.find("the panel does not answer at 0x3C");
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("the panel does not answer", said + 1), std::string::npos) << "said once";
    const std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(same_lit(shown.back(), glass_of(frames[2])));
}

TEST_F(PlayTest, AStatusLineOnATerminalOnly)
{
    // Off a terminal, and with --quiet, standard error holds only the board's stats.
    ProcessResult r = play({"--fps", "10", animation});
    EXPECT_EQ(r.err.find("frame "), std::string::npos) << r.err;
    // On one: redrawn in place, and cleared before the summary.
    int master = -1;
    const std::string out = scratch_dir("tty") + "/out";
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        setenv("OSTREL_SIM_CLOCK", "virtual", 1);
        setenv("OSTREL_SIM_VIEW", "none", 1);
        exec_program({PLAY_PROGRAM, animation});
    }
    std::string tty;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0)
        tty.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(tty.find("\rframe 1  "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" fps  0 dropped  bus busy "), std::string::npos) << tty;
    EXPECT_EQ(tty.substr(tty.size() - 4), "\r\033[K") << tty;
    EXPECT_EQ(summary_of(read_file(out)).frames, 60);
}

TEST_F(PlayTest, AVideoAtItsOwnRateOrAnotherOnBlackBars)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps test installs it)";
    const std::string dir = scratch_dir("video");
    const std::string clip = make_clip(dir, "clip.mp4", "testsrc=size=320x180:rate=25:duration=1");
    ProcessResult r = play({clip});
    ASSERT_EQ(r.status, 0) << r.err;
    Summary s = summary_of(r.out);
    EXPECT_EQ(s.frames, 25);
    EXPECT_EQ(s.seconds, 1.00);
    EXPECT_EQ(s.fps, 25.0);
    EXPECT_EQ(s.dropped, 0);
    std::vector<sim::Glass> shown = pictures(frames_dir);
    ASSERT_EQ(shown.size(), 25u);
    for (const sim::Glass &g : shown) {
        int bars = 0, picture = 0;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                (y < 28 || y >= 100 ? bars : picture) += g.at(x, y);
        EXPECT_EQ(bars, 0);
        EXPECT_GT(picture, 128 * 72 / 5);
    }
    // Another rate resamples; a threshold instead of dithering.
    r = play({"--fps", "10", "--threshold", "128", clip});
    ASSERT_EQ(r.status, 0) << r.err;
    s = summary_of(r.out);
    EXPECT_EQ(s.frames, 10);
    EXPECT_EQ(s.seconds, 1.00);
    EXPECT_EQ(pictures(frames_dir).size(), 10u);
}
