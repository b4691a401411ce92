// The player's units: command line, pacing, the playing loop on a fake
// screen and clock, the summary, and the raw frame stream.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "options.h"
#include "pacer.h"
#include "player.h"
#include "report.h"
#include "source.h"

using namespace play;

namespace {

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ostrel-play");
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    return parse_options(static_cast<int>(argv.size()), argv.data());
}

// Frames numbered in their first byte, as many as asked, then the end or a fault.
class CountingSource : public FrameSource {
public:
    explicit CountingSource(int count, bool fault_at_end = false) : count_(count), fault_(fault_at_end) {}
    Fetch next(video::Frame &frame) override
    {
        if (given_ == count_) {
            if (!fault_)
                return Fetch::end;
            error_ = "frame " + std::to_string(given_ + 1) + " is bad";
            return Fetch::fault;
        }
        frame.fill(0);
        frame[0] = static_cast<uint8_t>(given_);
        frame[1] = static_cast<uint8_t>(given_ >> 8);
        given_++;
        return Fetch::frame;
    }

private:
    int count_, given_ = 0;
    bool fault_;
};

// A clock that only moves when waited on, or by the time each frame costs.
class FakeScreen : public Screen {
public:
    std::function<uint64_t(int)> cost = [](int) { return 0; }; // microseconds to send frame n
    uint64_t time = 1000;
    int stop_after = -1; // frames shown before a stop request
    struct Shown {
        int frame;
        uint64_t at;
    };
    std::vector<Shown> shown;

    uint64_t now_us() override { return time; }
    void wait_until(uint64_t t) override
    {
        if (!stop_requested() && t > time)
            time = t;
    }
    void show(const video::Frame &f) override
    {
        const int n = f[0] | f[1] << 8;
        shown.push_back({n, time});
        time += cost(n);
        bits += 100;
    }
    bool stop_requested() override { return stop_after >= 0 && static_cast<int>(shown.size()) >= stop_after; }
    uint64_t bit_times() override { return bits; }
    uint64_t bits = 5000; // before playing: start-up, not counted
};

} // namespace

TEST(PlayOptionsTest, ValuesAndDefaults)
{
    Parsed p = parse({"frames"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.source, "frames");
    EXPECT_FALSE(p.options.fps.valid());
    EXPECT_EQ(p.options.bus_hz, 400000u);
    EXPECT_EQ(p.options.mode, Mode::delta);
    EXPECT_EQ(p.options.contrast, -1);
    EXPECT_EQ(p.options.threshold, -1);
    EXPECT_FALSE(p.options.loop || p.options.invert || p.options.quiet || p.options.help);

    p = parse({"--fps", "12.5", "--bus-hz", "100000", "--mode", "bytes", "--loop", "--contrast", "0", "--invert",
               "--threshold", "255", "--quiet", "clip.mp4"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.fps.num, 25u);
    EXPECT_EQ(p.options.fps.den, 2u);
    EXPECT_EQ(p.options.bus_hz, 100000u);
    EXPECT_EQ(p.options.mode, Mode::bytes);
    EXPECT_EQ(p.options.contrast, 0);
    EXPECT_EQ(p.options.threshold, 255);
    EXPECT_TRUE(p.options.loop && p.options.invert && p.options.quiet);

    EXPECT_EQ(parse({"-", "--mode", "burst"}).options.mode, Mode::burst) << "options after SOURCE";
    EXPECT_EQ(parse({"--", "--odd"}).options.source, "--odd");
    EXPECT_TRUE(parse({"--help", "--frobnicate"}).options.help);
    EXPECT_EQ(parse({"--bus-hz", "4294967295", "x"}).options.bus_hz, 4294967295u);

    EXPECT_EQ(parse({"x"}).options.bus, Bus::i2c);
    EXPECT_EQ(parse({"x"}).options.spi_hz, 0u) << "the device layer's own clock";
    p = parse({"--bus", "spi", "--spi-hz", "8000000", "x"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.bus, Bus::spi);
    EXPECT_EQ(p.options.spi_hz, 8000000u);
    EXPECT_EQ(parse({"--spi-hz", "1", "--bus", "spi", "x"}).options.spi_hz, 1u) << "in either order";

    // What was given, to win over a configuration file.
    EXPECT_FALSE(parse({"x"}).options.bus_given || parse({"x"}).options.bus_hz_given);
    EXPECT_EQ(parse({"x"}).options.config, "");
    p = parse({"--config", "my.conf", "--bus", "i2c", "--bus-hz", "400000", "x"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.config, "my.conf");
    EXPECT_TRUE(p.options.bus_given && p.options.bus_hz_given);
}

TEST(PlayOptionsTest, UsageErrors)
{
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--quiet"},
        {"a", "b"},
        {""},
        {"--fps", "0", "x"},
        {"--fps", "-5", "x"},
        {"--fps", "abc", "x"},
        {"--fps"},
        {"--bus-hz", "0", "x"},
        {"--bus-hz", "4294967296", "x"},
        {"--bus-hz", "1.5", "x"},
        {"--bus-hz", "-1", "x"},
        {"--mode", "fast", "x"},
        {"--bus", "usb", "x"},
        {"--bus"},
        {"--bus", "spi", "--spi-hz", "0", "x"},
        {"--bus", "spi", "--spi-hz", "8M", "x"},
        {"--spi-hz", "8000000", "x"},
        {"--bus", "i2c", "--spi-hz", "8000000", "x"},
        {"--contrast", "256", "x"},
        {"--contrast", "", "x"},
        {"--config", "", "x"},
        {"--config"},
        {"--threshold", "x1", "x"},
        {"--loop", "-"},
        {"-x", "dir"},
        {"--frobnicate", "dir"},
    };
    for (const auto &args : bad) {
        const Parsed p = parse(args);
        std::string all;
        for (const auto &a : args)
            all += a + " ";
        EXPECT_NE(p.error, "") << all;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << all;
    }
}

TEST(PacerTest, EarlyOnTimeAndLate)
{
    Pacer p({30, 1}); // due at 0, 33333, 66666, 100000, ...
    p.start(1000);
    EXPECT_EQ(p.due(0), 1000u);
    EXPECT_EQ(p.due(1), 34333u);
    EXPECT_EQ(p.due(3), 101000u);
    p.sent();
    // Early: wait for the frame's time.
    EXPECT_FALSE(p.behind(20000));
    EXPECT_EQ(p.wait(20000), 14333u);
    // On time, and late by less than a frame: sent at once.
    EXPECT_EQ(p.wait(34333), 0u);
    EXPECT_FALSE(p.behind(34333));
    EXPECT_FALSE(p.behind(67665));
    // Late by one frame: the next one is due, so this one goes.
    EXPECT_TRUE(p.behind(67666));
    p.drop();
    EXPECT_EQ(p.next(), 2u);
    EXPECT_FALSE(p.behind(67666));
    EXPECT_EQ(p.wait(67666), 0u);
    p.sent();
    // Late by many: all but the latest due are dropped.
    const uint64_t now = p.due(10) + 5;
    int drops = 0;
    while (p.behind(now)) {
        p.drop();
        drops++;
    }
    EXPECT_EQ(drops, 7); // frames 3 to 9
    EXPECT_EQ(p.next(), 10u);
    p.sent();
    EXPECT_EQ(p.sent_count(), 3u);
    EXPECT_EQ(p.dropped_count(), 8u);
    EXPECT_EQ(p.end_time(), p.due(11));
}

TEST(PacerTest, NoDriftOverALongRun)
{
    // 29.97 frames a second for a day: every due time is exact, not a sum of
    // rounded periods.
    Pacer p({2997, 100});
    p.start(7);
    const uint64_t day = 2997ull * 864; // frames in 86400 s
    EXPECT_EQ(p.due(day), 7 + 86400ull * 1000000);
    EXPECT_EQ(p.due(day + 1), 7 + 86400ull * 1000000 + 33366); // 100/2997 s, rounded down
    // Sent as soon as due each time, with a send cost below a period.
    uint64_t now = 7;
    for (uint64_t k = 0; k < 100000; k++) {
        ASSERT_FALSE(p.behind(now)) << k;
        now += p.wait(now);
        ASSERT_EQ(now, p.due(k));
        p.sent();
        now += (k * 7919) % 33000;
    }
    EXPECT_EQ(p.dropped_count(), 0u);
    EXPECT_EQ(p.end_time(), 7 + 100000ull * 100000000 / 2997);

    // ffmpeg's NTSC rate, rounded down at every frame, exact after years.
    Pacer ntsc({30000, 1001});
    ntsc.start(0);
    EXPECT_EQ(ntsc.due(1), 33366u);
    EXPECT_EQ(ntsc.due(29999), 1000966633u);
    EXPECT_EQ(ntsc.due(30000), 1001000000u);
    EXPECT_EQ(ntsc.due(30000000000ull), 1001000000000000ull);
    EXPECT_EQ(ntsc.due(30000000001ull), 1001000000033366ull);
}

TEST(PlayerTest, ASlowFirstFrameCostsNoDropAndEveryFrameIsOnTime)
{
    CountingSource source(90);
    FakeScreen screen;
    screen.cost = [](int n) { return n == 0 ? 48800 : 14000; }; // a full first frame, then deltas
    const Outcome out = run(source, screen, {30, 1}, 400000, nullptr);
    ASSERT_FALSE(out.fault);
    ASSERT_EQ(screen.shown.size(), 90u);
    for (int k = 0; k < 90; k++) {
        EXPECT_EQ(screen.shown[static_cast<size_t>(k)].frame, k);
        // Frame 1 goes late, at once after the slow first; the others on time.
        EXPECT_EQ(screen.shown[static_cast<size_t>(k)].at, k == 1 ? 1000 + 48800 : 1000 + k * 1000000ull / 30) << k;
    }
    EXPECT_EQ(out.figures.frames, 90u);
    EXPECT_EQ(out.figures.dropped, 0u);
    EXPECT_EQ(out.figures.elapsed_us, 3000000u) << "to the end of the last frame's period";
    EXPECT_EQ(out.figures.bit_times, 9000u) << "the frames' writes only";
    EXPECT_EQ(summary_line(out.figures),
              "played 90 frames in 3.00 s: 30.0 fps, 0 dropped, bus busy 1%, 100 bit-times per frame");
}

TEST(PlayerTest, FramesThatCannotBeSentInTimeAreDroppedTheRestInOrder)
{
    CountingSource source(100);
    FakeScreen screen;
    screen.cost = [](int) { return 75000; }; // 2.25 frames at 30 fps
    const Outcome out = run(source, screen, {30, 1}, 100000, nullptr);
    ASSERT_FALSE(out.fault);
    Pacer pacer({30, 1});
    pacer.start(1000);
    int last = -1;
    for (const auto &s : screen.shown) {
        EXPECT_GT(s.frame, last);
        // Never sent before its time, never a frame behind.
        EXPECT_GE(s.at, pacer.due(static_cast<uint64_t>(s.frame)));
        EXPECT_LT(s.at, pacer.due(static_cast<uint64_t>(s.frame) + 1));
        last = s.frame;
    }
    EXPECT_EQ(last, 99) << "the last frame is always sent";
    EXPECT_EQ(out.figures.frames + out.figures.dropped, 100u);
    EXPECT_EQ(out.figures.frames, screen.shown.size());
    EXPECT_NEAR(static_cast<double>(out.figures.frames), 100 / 2.25, 2);
}

TEST(PlayerTest, StopAndFault)
{
    // Stopped after the fourth frame: its time counts up to the stop.
    CountingSource source(100);
    FakeScreen screen;
    screen.cost = [](int) { return 1000; };
    screen.stop_after = 4;
    Outcome out = run(source, screen, {10, 1}, 400000, nullptr);
    ASSERT_FALSE(out.fault);
    EXPECT_EQ(screen.shown.size(), 4u);
    EXPECT_EQ(out.figures.frames, 4u);
    EXPECT_EQ(out.figures.elapsed_us, 301000u);

    // A fault after two frames: both shown, no figures.
    CountingSource bad(2, true);
    FakeScreen other;
    out = run(bad, other, {30, 1}, 400000, nullptr);
    EXPECT_TRUE(out.fault);
    EXPECT_EQ(out.error, "frame 3 is bad");
    EXPECT_EQ(other.shown.size(), 2u);

    // Nothing to play.
    CountingSource none(0);
    out = run(none, other, {30, 1}, 400000, nullptr);
    EXPECT_FALSE(out.fault);
    EXPECT_EQ(summary_line(out.figures),
              "played 0 frames in 0.00 s: 0.0 fps, 0 dropped, bus busy 0%, 0 bit-times per frame");
}

TEST(PlayReportTest, SummaryAndStatusRoundAsSaid)
{
    Figures f{301, 12, 10033333, 1745731, 400000};
    EXPECT_EQ(summary_line(f),
              "played 301 frames in 10.03 s: 30.0 fps, 12 dropped, bus busy 43%, 5800 bit-times per frame");
    EXPECT_EQ(status_line(f), "frame 301  30.0 fps  12 dropped  bus busy 43%");
}

namespace {

std::atomic<bool> stop_now{false};
bool stop_flag() { return stop_now; }
void on_signal(int) {}

// A pipe holding these bytes, its writing end closed or kept open.
int pipe_with(const std::string &bytes, bool close_writer, int *writer = nullptr)
{
    int fd[2];
    EXPECT_EQ(pipe(fd), 0);
    EXPECT_EQ(write(fd[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (close_writer)
        close(fd[1]);
    else
        *writer = fd[1];
    return fd[0];
}

} // namespace

TEST(StreamSourceTest, WholeFramesThenTheEndOrAFault)
{
    std::string two(4096, '\0');
    two[0] = '\x80';
    two[2048 + 2047] = '\x01';
    int fd = pipe_with(two, true);
    auto s = stream_source(fd, nullptr);
    video::Frame f;
    ASSERT_EQ(s->next(f), Fetch::frame);
    EXPECT_EQ(f[0], 0x80);
    ASSERT_EQ(s->next(f), Fetch::frame);
    EXPECT_EQ(f[2047], 0x01);
    EXPECT_EQ(s->next(f), Fetch::end);
    EXPECT_EQ(s->next(f), Fetch::end);
    close(fd);

    fd = pipe_with(std::string(2048 + 100, 'x'), true);
    s = stream_source(fd, nullptr);
    ASSERT_EQ(s->next(f), Fetch::frame);
    EXPECT_EQ(s->next(f), Fetch::fault);
    EXPECT_EQ(s->error(), "standard input ended inside frame 2, after 100 of its 2048 bytes");
    close(fd);
}

TEST(StreamSourceTest, AStopEndsAWaitForInput)
{
    // A writer that stalls inside a frame; a signal with a stop request ends
    // the wait, a signal without one does not.
    struct sigaction sa {};
    sa.sa_handler = on_signal; // no SA_RESTART: the read sees EINTR
    struct sigaction old {};
    sigaction(SIGUSR1, &sa, &old);
    int writer = -1;
    const int fd = pipe_with(std::string(10, 'x'), false, &writer);
    auto s = stream_source(fd, stop_flag);
    std::atomic<bool> done{false};
    Fetch got = Fetch::frame;
    stop_now = false;
    std::thread reader([&] {
        video::Frame f;
        got = s->next(f);
        done = true;
    });
    for (int i = 0; i < 1000 && !done; i++) {
        pthread_kill(reader.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    EXPECT_FALSE(done) << "interrupted reads are retried while no stop is requested";
    stop_now = true;
    while (!done) {
        pthread_kill(reader.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(got, Fetch::stopped);
    close(writer);
    close(fd);
    sigaction(SIGUSR1, &old, nullptr);
}
