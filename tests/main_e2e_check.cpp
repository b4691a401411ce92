// main end to end: arguments, start-up, the page cycle, the playback, the
// refusals and Ctrl-C, run as processes on the simulated board in virtual time.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <random>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "call_counts.h"
#include "image_glass.h"
#include "picture_file.h"
#include "emulation.h"
#include "run_process.h"
#include "test.h"

namespace fs = std::filesystem;

namespace {

const char kStartLines[] = "bcm2835 init success !!! \r\nUSE_IIC\r\nOLED Init...\r\nPaint_NewImage\r\nDrawing\r\n";
const char kHandler[] = "\r\nHandler:exit\r\n";
// The masters stopped, GPIO 8 (CS, an output on I2C) given back to SPI0 as
// it was found, the board closed.
const char kReleased[] = "spi-end\ni2c-end\npin-function 8 ALT0\nclose\n";

// The working directory with the pictures and all the frames, made by the
// project's own tools when the tests are built.
class MainTest : public ::testing::Test {
protected:
    static ProcessResult run(const std::vector<std::string> &args, Env env = {}, const std::string &cwd = root)
    {
        return finish_process(start(args, env, cwd));
    }

    // main started and left running; standard output to `out` when given.
    static StartedProcess start(const std::vector<std::string> &args, Env env = {}, const std::string &cwd = root,
                                int out = -1)
    {
        std::vector<std::string> argv{MAIN_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back({"OSTREL_SIM_CLOCK", "virtual"});
        env.push_back({"OSTREL_SIM_VIEW", "none"});
        return start_process(argv, env, cwd, out);
    }

    static inline const std::string root = E2E_ROOT;
};

std::string pages_of_one_cycle()
{
    const std::string picture = "pixel = 128 * 128\r\n";
    return "Drawing:page 1\r\nDrawing:page 2\r\nDrawing:page 3\r\nDrawing:page 4\r\n" + picture +
           "Drawing:page 5\r\n" + picture + "Drawing:page 5\r\n" + picture;
}

// What the test demo draws on a page, drawn here by the demo's own page code.
sim::Glass expected_page(int page, const std::string &root)
{
    std::array<uint8_t, 2048> image{};
    Paint_NewImage(image.data(), 128, 128, ROTATE_180, BLACK);
    Paint_Clear(BLACK);
    testing::internal::CaptureStdout();
    const fs::path here = fs::current_path();
    fs::current_path(root);
    OLED_Ostrel_test_DrawPage(page);
    fs::current_path(here);
    testing::internal::GetCapturedStdout();
    return glass_of_image(image.data());
}

sim::Glass frame_glass(const std::string &dir, int n)
{
    sim::Glass g;
    char name[32];
    snprintf(name, sizeof name, "/%06d.pbm", n);
    EXPECT_TRUE(sim::read_pbm(dir + name, g)) << name;
    return g;
}

} // namespace

TEST_F(MainTest, ArgumentsDecideTheDemoOrTheRefusal)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::string usage =
        "please input OLED size and type! \r\nexample: sudo ./main ostrel or sudo ./main ostrelbadapple \r\n";
    const Case cases[] = {
        {{}, usage, 1},
        {{"ostrel", "ostrelbadapple"}, usage, 1},
        {{"--help"}, usage, 0},
        {{"-h"}, usage, 0},
        {{"--help", "ostrel"}, usage, 1},
        {{"-help"}, "-help OLED Moudule\r\nerror: can not find the OLED\r\n", 1},
        {{"OSTREL"}, "OSTREL OLED Moudule\r\nerror: can not find the OLED\r\n", 1},
        {{"ostrel "}, "ostrel  OLED Moudule\r\nerror: can not find the OLED\r\n", 1},
        {{""}, " OLED Moudule\r\nerror: can not find the OLED\r\n", 1},
    };
    for (const Case &c : cases) {
        const std::string trace = scratch_dir("trace") + "/trace";
        const ProcessResult r = run(c.args, {{"OSTREL_SIM_TRACE", trace}});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(fs::exists(trace)) << "the hardware was touched";
    }
}

TEST_F(MainTest, FailedStartUpIsReportedWithStatus1)
{
    for (const char *demo : {"ostrel", "ostrelbadapple"}) {
        ProcessResult r = run({demo}, {{"OSTREL_SIM_FAIL", "init"}});
        EXPECT_EQ(r.out, std::string(demo) + " OLED Moudule\r\nbcm2835 init failed  !!! \r\n");
        EXPECT_EQ(r.status, 1);
        r = run({demo}, {{"OSTREL_SIM_FAIL", "i2c-begin"}});
        EXPECT_EQ(r.out, std::string(demo) + " OLED Moudule\r\nbcm2835 init success !!! \r\nUSE_IIC\r\n");
        EXPECT_NE(r.err.find("run as root"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(MainTest, OneFullPageCycleAndWhatTheGlassShows)
{
    const std::string frames = scratch_dir("frames");
    // Stop during the wait of page 1 of the second cycle.
    const ProcessResult r = run({"ostrel"}, {{"OSTREL_SIM_FRAMES", frames}, {"OSTREL_SIM_SIGINT_AT", "picture:7"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("ostrel OLED Moudule\r\n") + kStartLines + pages_of_one_cycle() + "Drawing:page 1\r\n" +
                         kHandler);
    EXPECT_EQ(r.err, "");
    for (int page = 1; page <= 6; page++)
        EXPECT_EQ(frame_glass(frames, page).lit, expected_page(page, root).lit) << "page " << page;
    // A few pixels of page 1 known from its table alone, so that a wrong
    // argument in the demo cannot pass unseen: the one-pixel point (20, 10),
    // the 3 x 3 point around (30, 10), the dark square in the white disc.
    const sim::Glass page1 = frame_glass(frames, 1);
    EXPECT_TRUE(page1.at(19, 9));
    EXPECT_FALSE(page1.at(20, 10));
    for (int x = 28; x <= 30; x++)
        for (int y = 8; y <= 10; y++)
            EXPECT_TRUE(page1.at(x, y)) << x << "," << y;
    EXPECT_FALSE(page1.at(99, 39)) << "inside the black square";
    EXPECT_TRUE(page1.at(99, 24)) << "disc above the square";
    EXPECT_TRUE(page1.at(84, 39)) << "disc left of the square";
    EXPECT_EQ(frame_glass(frames, 7).lit, expected_page(1, root).lit);
}

TEST_F(MainTest, MissingPictureEndsWithTheReadersRefusalAndThePanelKeepsPage4)
{
    const std::string dir = scratch_dir("nopic");
    fs::create_directories(dir + "/pic");
    fs::copy_file(root + "/pic/ostrel.bmp", dir + "/pic/ostrel.bmp");
    fs::copy_file(root + "/pic/ostrel_3.bmp", dir + "/pic/ostrel_3.bmp");
    const std::string snapshot = dir + "/glass.pbm", trace = dir + "/trace";
    const ProcessResult r = run({"ostrel"}, {{"OSTREL_SIM_SNAPSHOT", snapshot}, {"OSTREL_SIM_TRACE", trace}}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("Drawing:page 4\r\npixel = 128 * 128\r\nDrawing:page 5\r\n")) << r.out;
    EXPECT_NE(r.err.find("./pic/ostrel_2.bmp"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(read_file(trace).ends_with(std::string("delay 2000\n") + kReleased)) << "the hardware was not released";
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(snapshot, g));
    EXPECT_EQ(g.lit, expected_page(4, root).lit);
}

TEST_F(MainTest, EmptyFrameDirectoryEndsAtFrame1AndThePanelIsNeverUpdated)
{
    const std::string dir = scratch_dir("noframes");
    fs::create_directories(dir + "/frame128");
    const std::string frames = dir + "/shown", trace = dir + "/trace";
    const ProcessResult r = run({"ostrelbadapple"}, {{"OSTREL_SIM_FRAMES", frames}, {"OSTREL_SIM_TRACE", trace}}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(trace).ends_with(std::string("delay 500\n") + kReleased)) << "the hardware was not released";
    EXPECT_EQ(r.out, std::string("ostrelbadapple OLED Moudule\r\n") + kStartLines +
                         "Drawing: 1.bmp\r\n./frame128/1.bmp\r\n");
    EXPECT_NE(r.err.find("./frame128/1.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(frames + "/000001.pbm"));
}

// A picture read that waits (a FIFO nobody writes, a writer that stalls) is
// cut short by each of the stop signals, and ends as Ctrl-C does.
TEST_F(MainTest, StopSignalWhileAPictureReadWaitsEndsTheDemo)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    for (const int signo : {SIGINT, SIGTERM, SIGHUP})
        for (const bool stalled_writer : {false, true}) {
            SCOPED_TRACE(testing::Message() << strsignal(signo) << (stalled_writer ? ", a writer stalled after 30 bytes"
                                                                                   : ", nobody writes"));
            const std::string dir = scratch_dir("fifo");
            fs::create_directories(dir + "/pic");
            ASSERT_EQ(mkfifo((dir + "/pic/ostrel.bmp").c_str(), 0600), 0);
            int writer = -1;
            if (stalled_writer) {
                // Holding the FIFO open for writing lets main open it at once.
                writer = open((dir + "/pic/ostrel.bmp").c_str(), O_RDWR);
                ASSERT_EQ(write(writer, read_file(root + "/pic/ostrel.bmp").data(), 30), 30);
            }
            const std::string trace = dir + "/trace";
            const StartedProcess p = start({"ostrel"}, {{"OSTREL_SIM_TRACE", trace}}, dir);
            const bool waiting = wait_until_blocked(p.pid, stalled_writer ? SYS_read : SYS_openat);
            int queued = 0;
            if (stalled_writer) // main took the 30 bytes and waits for more
                ioctl(writer, FIONREAD, &queued);
            kill(p.pid, signo);
            const ProcessResult r = finish_process(p, 60);
            if (writer >= 0)
                close(writer);
            EXPECT_TRUE(waiting);
            EXPECT_EQ(queued, 0);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.out.ends_with(std::string("Drawing:page 4\r\n") + kHandler)) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(read_file(trace).ends_with(kReleased));
        }
}

// Ctrl-C while a write to a pipe that nobody reads waits: the write is taken
// up again once the pipe is read, and nothing written is lost.
TEST_F(MainTest, InterruptWhileStandardOutputWaitsLosesNoOutput)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0); // main holds no end but its output
    const std::string trace = scratch_dir("trace") + "/trace";
    const StartedProcess p = start({"ostrelbadapple"}, {{"OSTREL_SIM_TRACE", trace}}, root, out[1]);
    close(out[1]);
    const bool waiting = wait_until_blocked(p.pid, SYS_write, STDOUT_FILENO);
    kill(p.pid, SIGINT);
    // Only then read: else the write could find room before it sees the signal.
    const bool taken = wait_until_taken(p.pid, SIGINT);
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    const ProcessResult r = finish_process(p, 60);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(taken);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(trace).ends_with(kReleased));
    ASSERT_TRUE(text.ends_with(kHandler)) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    // Every line up to the stop, in order: a prefix of the playback's output
    // that ends where the demo looks for a stop, after a frame's lines.
    std::string played = std::string("ostrelbadapple OLED Moudule\r\n") + kStartLines;
    for (int n = 1; played.size() < text.size(); n++)
        played += "Drawing: " + std::to_string(n) + ".bmp\r\n./frame128/" + std::to_string(n) +
                  ".bmp\r\npixel = 128 * 128\r\n";
    const std::string before_stop = text.substr(0, text.size() - strlen(kHandler));
    EXPECT_EQ(played.compare(0, before_stop.size(), before_stop), 0) << "output garbled";
    EXPECT_TRUE(before_stop.ends_with("pixel = 128 * 128\r\n")) << "output lost: ..." << before_stop.substr(before_stop.size() - 100);
}

// Standard output that cannot be written (a full disk, a reader that went
// away: main | head -c 10) stops the demo as Ctrl-C does, with status 1.
TEST_F(MainTest, StandardOutputThatCannotBeWrittenEndsWithStatus1AndReleasesTheHardware)
{
    struct Case {
        const char *demo;
        const char *sigint_at; // "": never
        bool closed_pipe;      // else /dev/full
        const char *reason;
    };
    const Case cases[] = {
        {"ostrelbadapple", "", false, "No space left on device"},
        {"ostrel", "100", false, "No space left on device"}, // all of it still buffered at the stop
        {"ostrelbadapple", "", true, "Broken pipe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.demo << ", " << c.reason);
        int out[2] = {-1, -1};
        if (c.closed_pipe)
            ASSERT_EQ(pipe2(out, O_CLOEXEC), 0); // main holds no end but its output
        else
            out[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(out[1], 0);
        const std::string trace = scratch_dir("trace") + "/trace";
        Env env{{"OSTREL_SIM_TRACE", trace}};
        if (*c.sigint_at)
            env.push_back({"OSTREL_SIM_SIGINT_AT", c.sigint_at});
        const StartedProcess p = start({c.demo}, env, root, out[1]);
        close(out[1]);
        if (c.closed_pipe) {
            char first[10];
            EXPECT_EQ(read(out[0], first, sizeof first), 10);
            close(out[0]);
        }
        const ProcessResult r = finish_process(p, 120);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("main: cannot write standard output: ") + c.reason + "\n");
        EXPECT_TRUE(read_file(trace).ends_with(kReleased));
    }
}

TEST_F(MainTest, PlaybackReadsEveryFrameByItsFullNumberAndWrapsTo1)
{
    const std::string frames = scratch_dir("played");
    // Stop in the wait after frame 1 of the second cycle.
    const ProcessResult r =
        run({"ostrelbadapple"}, {{"OSTREL_SIM_FRAMES", frames}, {"OSTREL_SIM_SIGINT_AT", "picture:13149"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(std::string("ostrelbadapple OLED Moudule\r\n") + kStartLines +
                              "Drawing: 1.bmp\r\n./frame128/1.bmp\r\npixel = 128 * 128\r\nDrawing: 2.bmp\r\n",
                          0),
              0u);
    for (const char *n : {"9999", "10000", "13148"}) {
        const std::string lines = std::string("Drawing: ") + n + ".bmp\r\n./frame128/" + n + ".bmp\r\npixel = 128 * 128\r\n";
        EXPECT_NE(r.out.find(lines), std::string::npos) << n;
    }
    EXPECT_TRUE(r.out.ends_with("Drawing: 13148.bmp\r\n./frame128/13148.bmp\r\npixel = 128 * 128\r\n"
                                 "Drawing: 1.bmp\r\n./frame128/1.bmp\r\npixel = 128 * 128\r\n" +
                                 std::string(kHandler)))
        << r.out.substr(r.out.size() - 300);
    // The glass of a frame shows its file; frame 13149 is file 1 again.
    auto file_glass = [&](int n) {
        std::array<uint8_t, 2048> image{};
        Paint_NewImage(image.data(), 128, 128, ROTATE_180, BLACK);
        testing::internal::CaptureStdout();
        GUI_ReadBmp((root + "/frame128/" + std::to_string(n) + ".bmp").c_str(), 0, 0);
        testing::internal::GetCapturedStdout();
        return glass_of_image(image.data());
    };
    for (auto [shown, file] : {std::pair{9999, 9999}, {10000, 10000}, {13148, 13148}, {13149, 1}})
        EXPECT_EQ(frame_glass(frames, shown).lit, file_glass(file).lit) << shown;
    EXPECT_NE(file_glass(1).lit, file_glass(2).lit) << "the frames must differ for this to show anything";
}

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#else
#define UNDER_ASAN 0
#endif

TEST_F(MainTest, MemoryDoesNotGrowOverAFullCycle)
{
    if (UNDER_ASAN)
        GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so peak memory says nothing here";
    auto peak_kb = [&](uint64_t frames) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("OSTREL_SIM_CLOCK", "virtual", 1);
            setenv("OSTREL_SIM_VIEW", "none", 1);
            setenv("OSTREL_SIM_SIGINT_AT", ("picture:" + std::to_string(frames)).c_str(), 1);
            if (chdir(root.c_str()) != 0 || !freopen("/dev/null", "w", stdout))
                _exit(126);
            exec_program({MAIN_PROGRAM, "ostrelbadapple"});
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return usage.ru_maxrss;
    };
    const long early = peak_kb(200);
    const long full = peak_kb(13148 + 200);
    RecordProperty("peak_kb_after_200_frames", static_cast<int>(early));
    RecordProperty("peak_kb_after_13348_frames", static_cast<int>(full));
    // The peak of two runs differs by a few hundred kB without any leak (seen:
    // 300 kB on a busy machine); 1 MB over 13148 frames still shows a leak of
    // 80 bytes a frame.
    EXPECT_LE(full, early + 1024) << "peak " << early << " kB after 200 frames, " << full << " kB after a full cycle";
}

TEST_F(MainTest, InterruptAtAnyMomentReleasesThePinsAndEndsWithStatus0)
{
    struct Case {
        const char *demo;
        std::string at; // OSTREL_SIM_SIGINT_AT: a board call, a picture or a time (at 100 kHz)
        const char *moment;
    };
    using std::to_string;
    const Case cases[] = {
        {"ostrel", "1", "inside bcm2835_init"},
        {"ostrel", "7", "while the device layer sets its pins"},
        {"ostrel", "ms:150", "during the reset pulse's wait"},
        {"ostrel", to_string(calls::kDeviceStart + 6 + 16), "during an initialisation command"},
        {"ostrel", "ms:700", "during the first 500 ms wait"},
        {"ostrel", to_string(calls::kDemoStart + 1), "on the first byte of a frame transfer"},
        {"ostrel", "ms:1800", "in the middle of a frame transfer"},
        {"ostrel", "picture:4", "during page 4's wait"},
        {"ostrelbadapple", to_string(calls::kDemoStart + 3 * calls::kDemoFrame - 5), "near the end of a frame transfer"},
        {"ostrelbadapple", "picture:7", "during a frame's wait"},
    };
    for (const Case &c : cases) {
        const std::string trace = scratch_dir("trace") + "/trace";
        const ProcessResult r = run({c.demo}, {{"OSTREL_SIM_SIGINT_AT", c.at}, {"OSTREL_SIM_TRACE", trace}});
        EXPECT_EQ(r.status, 0) << c.moment;
        EXPECT_TRUE(r.out.ends_with(kHandler)) << c.moment << ": " << r.out;
        EXPECT_TRUE(read_file(trace).ends_with(kReleased)) << c.moment;
    }
}

TEST_F(MainTest, InterruptBeforeTheHardwareIsOpenTouchesNothing)
{
    const std::string trace = scratch_dir("trace") + "/trace";
    const ProcessResult r =
        run({"ostrel"}, {{"OSTREL_SIM_FAIL", "init"}, {"OSTREL_SIM_SIGINT_AT", "1"}, {"OSTREL_SIM_TRACE", trace}});
    EXPECT_EQ(r.out, std::string("ostrel OLED Moudule\r\nbcm2835 init failed  !!! \r\n") + kHandler);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(trace), "init 0\n");
}

// SIGTERM (a service manager) and SIGHUP (a closed terminal) end the demo as
// Ctrl-C does, whatever it was doing.
TEST_F(MainTest, StopSignalsSentAtRandomTimesDuringPlayback)
{
    std::mt19937 rng(7);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 9; i++) {
        const int signo = signals[i % 3];
        SCOPED_TRACE(strsignal(signo));
        const std::string trace = scratch_dir("trace") + "/trace";
        const StartedProcess p = start({"ostrelbadapple"}, {{"OSTREL_SIM_TRACE", trace}});
        // A signal at a moment no board call marks (inside a file read, a
        // drawing call, a console write) can only be sent from outside, at a
        // real time: wait until the playback is under way, then pick a moment.
        bool started = false;
        for (int tries = 0; tries < 60000 && !started; tries++) {
            started = read_file(p.out_path).find("Drawing: 2.bmp") != std::string::npos;
            if (!started)
                usleep(1000);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(rng));
        kill(p.pid, signo);
        const ProcessResult r = finish_process(p, 120);
        ASSERT_TRUE(started) << "the playback did not start";
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.ends_with(kHandler));
        EXPECT_TRUE(read_file(trace).ends_with(kReleased));
    }
}

// The board is chosen when the program starts: OSTREL_BOARD names one of
// those built in, or the start-up fails with one line listing them. The
// real boards refuse a machine that is not a Raspberry Pi before touching
// anything.
TEST_F(MainTest, TheBoardIsChosenAtRunTime)
{
    const bool on_pi = read_file("/proc/device-tree/compatible").find("raspberrypi,") != std::string::npos;
    struct Case {
        const char *board;
        int status;
        const char *err_starts; // nullptr: no error
    };
    const Case cases[] = {
        {"sim", 0, nullptr},
        {"nope", 1, "no board \"nope\" in this library (OSTREL_BOARD): the boards built in are sim"},
        {"bcm2835", 1, "bcm2835: not a Raspberry Pi"},
        {"linux", 1, "linux board: not a Raspberry Pi"},
    };
    for (const Case &c : cases) {
        if (on_pi && c.board[0] != 's' && c.board[0] != 'n')
            continue; // a real board starts there
        const ProcessResult r = run({"ostrel"}, {{"OSTREL_BOARD", c.board}, {"OSTREL_SIM_SIGINT_AT", "picture:1"}});
        EXPECT_EQ(r.status, c.status) << c.board << ": " << r.err;
        if (!c.err_starts) {
            EXPECT_EQ(r.err, "") << c.board;
            continue;
        }
        EXPECT_EQ(r.out, "ostrel OLED Moudule\r\nbcm2835 init failed  !!! \r\n") << c.board;
        EXPECT_EQ(r.err.rfind(c.err_starts, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
