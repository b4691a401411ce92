// main end to end: arguments, start-up, the page cycle, the playback, the
// refusals and Ctrl-C, run as processes on the simulated board in virtual time.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "call_counts.h"
#include "image_glass.h"
#include "picture_file.h"
#include "run_process.h"
#include "test.h"

namespace fs = std::filesystem;

namespace {

const char kStartLines[] = "bcm2835 init success !!! \r\nUSE_IIC\r\nOLED Init...\r\nPaint_NewImage\r\nDrawing\r\n";
const char kHandler[] = "\r\nHandler:exit\r\n";

// The working directory with the pictures and all the frames, made by the
// project's own tools when the tests are built.
class MainTest : public ::testing::Test {
protected:
    static ProcessResult run(const std::vector<std::string> &args, Env env = {}, const std::string &cwd = root)
    {
        std::vector<std::string> argv{MAIN_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back({"OSTREL_SIM_CLOCK", "virtual"});
        env.push_back({"OSTREL_SIM_VIEW", "none"});
        return run_process(argv, env, cwd);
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

bool ends_with(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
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
    const std::string snapshot = dir + "/glass.pbm";
    const ProcessResult r = run({"ostrel"}, {{"OSTREL_SIM_SNAPSHOT", snapshot}}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, "Drawing:page 4\r\npixel = 128 * 128\r\nDrawing:page 5\r\n")) << r.out;
    EXPECT_NE(r.err.find("./pic/ostrel_2.bmp"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(snapshot, g));
    EXPECT_EQ(g.lit, expected_page(4, root).lit);
}

TEST_F(MainTest, EmptyFrameDirectoryEndsAtFrame1AndThePanelIsNeverUpdated)
{
    const std::string dir = scratch_dir("noframes");
    fs::create_directories(dir + "/frame128");
    const std::string frames = dir + "/shown";
    const ProcessResult r = run({"ostrelbadapple"}, {{"OSTREL_SIM_FRAMES", frames}}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("ostrelbadapple OLED Moudule\r\n") + kStartLines +
                         "Drawing: 1.bmp\r\n./frame128/1.bmp\r\n");
    EXPECT_NE(r.err.find("./frame128/1.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(frames + "/000001.pbm"));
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
    EXPECT_TRUE(ends_with(r.out, "Drawing: 13148.bmp\r\n./frame128/13148.bmp\r\npixel = 128 * 128\r\n"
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
    EXPECT_LE(full, early + 256) << "peak " << early << " kB after 200 frames, " << full << " kB after a full cycle";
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
        EXPECT_TRUE(ends_with(r.out, kHandler)) << c.moment << ": " << r.out;
        EXPECT_TRUE(ends_with(read_file(trace), "spi-end\ni2c-end\nclose\n")) << c.moment;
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

TEST_F(MainTest, InterruptSentAtRandomTimesDuringPlayback)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 6; i++) {
        const std::string dir = scratch_dir("kill");
        const std::string trace = dir + "/trace", out = dir + "/out";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("OSTREL_SIM_CLOCK", "virtual", 1);
            setenv("OSTREL_SIM_VIEW", "none", 1);
            setenv("OSTREL_SIM_TRACE", trace.c_str(), 1);
            if (chdir(root.c_str()) != 0 || !freopen(out.c_str(), "w", stdout))
                _exit(126);
            exec_program({MAIN_PROGRAM, "ostrelbadapple"});
        }
        // A signal at a moment no board call marks (inside a file read, a
        // drawing call, a console write) can only be sent from outside, at a
        // real time: wait until the playback is under way, then pick a moment.
        bool started = false;
        for (int tries = 0; tries < 60000 && !started; tries++) {
            started = read_file(out).find("Drawing: 2.bmp") != std::string::npos;
            if (!started)
                usleep(1000);
        }
        ASSERT_TRUE(started) << "the playback did not start";
        usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(rng));
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(ends_with(read_file(out), kHandler));
        EXPECT_TRUE(ends_with(read_file(trace), "spi-end\ni2c-end\nclose\n"));
    }
}
