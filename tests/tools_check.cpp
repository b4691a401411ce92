// The frame tool and the picture tool.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulation.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

// The logical pixels of a one-bit picture file read as the demos read it.
std::array<uint8_t, 2048> read_picture(const std::string &path)
{
    std::array<uint8_t, 2048> image{};
    Paint_NewImage(image.data(), 128, 128, ROTATE_0, BLACK);
    testing::internal::CaptureStdout();
    GUI_ReadBmp(path.c_str(), 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pixel = 128 * 128\r\n") << path;
    return image;
}

// A stand-in for ffmpeg that records its arguments and sends `frames` grey
// frames: frame k all at level 40 * k.
std::string fake_ffmpeg(const std::string &dir, int frames, int status = 0)
{
    const std::string bin = dir + "/bin";
    fs::create_directories(bin);
    std::ofstream script(bin + "/ffmpeg");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir << "/args\n"
           << "for k in $(seq 1 " << frames << "); do head -c 16384 /dev/zero | tr '\\0' \"$(printf '\\\\%03o' $((40 * k)))\"; done\n"
           << "exit " << status << "\n";
    script.close();
    chmod((bin + "/ffmpeg").c_str(), 0755);
    return bin;
}

int lit(const std::array<uint8_t, 2048> &image)
{
    int n = 0;
    for (uint8_t b : image)
        n += __builtin_popcount(b);
    return n;
}

} // namespace

TEST(FramesToolTest, WritesNumberedFramesThatTheReaderTakesAndTouchesNothingElse)
{
    const std::string dir = scratch_dir("frames");
    std::ofstream(dir + "/notes.txt") << "mine";
    std::ofstream(dir + "/3.bmp.keep") << "mine too";
    const ProcessResult r = run_process({FRAMES_TOOL, "--out", dir, "--count", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote 5 frames to " + dir + "/\n");
    EXPECT_EQ(r.err, "") << "no progress bar off a terminal";
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "notes.txt", "3.bmp.keep"}));
    EXPECT_EQ(read_file(dir + "/notes.txt"), "mine");
    EXPECT_NE(read_picture(dir + "/1.bmp"), read_picture(dir + "/2.bmp"));
    // The same frames every time.
    const std::string again = scratch_dir("again");
    ASSERT_EQ(run_process({FRAMES_TOOL, "--out", again, "--count", "5"}).status, 0);
    for (int n = 1; n <= 5; n++)
        EXPECT_EQ(read_file(dir + "/" + std::to_string(n) + ".bmp"), read_file(again + "/" + std::to_string(n) + ".bmp"));
}

// A shorter set written over a longer one: the old frames beyond it would
// play after the new ones, so they go; nothing else does.
TEST(FramesToolTest, AShorterSetRemovesTheFramesAnEarlierSetLeftBeyondIt)
{
    const std::string dir = scratch_dir("shorter");
    ASSERT_EQ(run_process({FRAMES_TOOL, "--out", dir, "--count", "12"}).status, 0);
    const std::set<std::string> not_ours = {"0.bmp", "007.bmp", "+13.bmp", "2000000.bmp", "14.BMP", "15.bmp.keep", "x.bmp"};
    for (const std::string &name : not_ours)
        std::ofstream(dir + "/" + name) << "mine";
    fs::create_directory(dir + "/16.bmp");
    const ProcessResult r = run_process({FRAMES_TOOL, "--out", dir, "--count", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote 5 frames to " + dir + "/\nremoved 7 frames beyond 5 that an earlier set left (6.bmp to 12.bmp)\n");
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    std::set<std::string> expected = not_ours;
    expected.insert({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "16.bmp"});
    EXPECT_EQ(names, expected);
}

// The tool is stopped at moments when a frame's temporary file exists, and
// then sent the signal: it must still leave only whole N.bmp files.
TEST(FramesToolTest, InterruptedWhileAFrameIsWrittenLeavesNoTemporaryFile)
{
    // Under an emulator, on a loaded machine, the stops seldom fall inside a
    // frame's write within the time given; the native run covers it.
    SKIP_UNDER_EMULATION("needs stops to fall while a frame is written, which an emulated tool seldom lets happen");
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        const std::string dir = scratch_dir("interrupted");
        const StartedProcess p = start_process({FRAMES_TOOL, "--out", dir, "--count", "1000000"});
        // Stop it at moments spread over its work until one falls while a
        // frame is written. It runs a little between stops: stopped again at
        // once, a busy machine may not let it move on at all.
        std::mt19937 gap(static_cast<unsigned>(signo));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool caught = false;
        while (!caught && std::chrono::steady_clock::now() < give_up) {
            usleep(gap() % 500);
            kill(p.pid, SIGSTOP);
            int status = 0;
            if (waitpid(p.pid, &status, WUNTRACED) != p.pid || !WIFSTOPPED(status))
                break;
            caught = !temporary_files(dir).empty();
            if (caught)
                kill(p.pid, signo);
            kill(p.pid, SIGCONT);
        }
        const ProcessResult r = finish_process(p, 60);
        ASSERT_TRUE(caught) << "never stopped while a frame was written";
        EXPECT_EQ(r.status, 128 + signo);
        EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
        long frames = 0;
        for (const auto &e : fs::directory_iterator(dir))
            frames += e.path().extension() == ".bmp";
        ASSERT_GT(frames, 0);
        read_picture(dir + "/" + std::to_string(frames) + ".bmp"); // the last one is whole
    }
}

// A file size limit makes a frame's write fail: reported, nothing left.
TEST(FramesToolTest, AFileSizeLimitIsReportedAndLeavesNoTemporaryFile)
{
    const std::string dir = scratch_dir("limited");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{1000, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small); // for the tool, which inherits it
    const StartedProcess p = start_process({FRAMES_TOOL, "--out", dir, "--count", "3"});
    setrlimit(RLIMIT_FSIZE, &before);
    const ProcessResult r = finish_process(p, 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel-frames: " + dir + "/1.bmp: File too large\n");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(FramesToolTest, HelpAndBadArguments)
{
    ProcessResult r = run_process({FRAMES_TOOL, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: ostrel-frames"), std::string::npos);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--count", "0"}, {"--count", "12x"}, {"--count"}, {"--threshold", "9"},
          {"--from", "v.mp4", "--threshold", "300"}, {"--frobnicate"}, {"--out", ""}, {"--from", ""}}) {
        std::vector<std::string> argv{FRAMES_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        r = run_process(argv);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("ostrel-frames: ", 0), 0u) << r.err;
    }
    const std::string file = scratch_dir("notdir") + "/file";
    std::ofstream(file) << "x";
    r = run_process({FRAMES_TOOL, "--out", file, "--count", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a directory"), std::string::npos) << r.err;
}

TEST(FramesToolTest, VideoWithoutFfmpegSaysWhatToDo)
{
    const std::string dir = scratch_dir("noffmpeg");
    std::ofstream(dir + "/clip.mp4") << "not really";
    const ProcessResult r =
        run_process({FRAMES_TOOL, "--out", dir + "/out", "--from", dir + "/clip.mp4"}, {{"PATH", dir + "/empty"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ffmpeg is not installed"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST(FramesToolTest, VideoFramesComeThroughFfmpegAsAPlainFileAndRepeat)
{
    const std::string dir = scratch_dir("video");
    const std::string video = dir + "/-odd name;$(true).mp4";
    std::ofstream(video) << "frames";
    const std::string bin = fake_ffmpeg(dir, 3);
    ProcessResult r = run_process({FRAMES_TOOL, "--out", dir + "/out", "--count", "7", "--from", video},
                                  {{"PATH", bin + ":/usr/bin:/bin"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "the video has 3 frames, repeated to fill 7\nwrote 7 frames to " + dir + "/out/\n");
    const std::string args = read_file(dir + "/args");
    EXPECT_NE(args.find("\n-i\nfile:" + video + "\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\n-frames:v\n7\n"), std::string::npos) << args;
    // Grey 40, 80, 120 dither to a growing share of lit pixels; frames 4 to 7 repeat 1 to 3.
    const int l1 = lit(read_picture(dir + "/out/1.bmp")), l2 = lit(read_picture(dir + "/out/2.bmp")),
              l3 = lit(read_picture(dir + "/out/3.bmp"));
    EXPECT_LT(l1, l2);
    EXPECT_LT(l2, l3);
    EXPECT_NEAR(l3, 128 * 128 * 120 / 255, 300);
    EXPECT_EQ(read_file(dir + "/out/4.bmp"), read_file(dir + "/out/1.bmp"));
    EXPECT_EQ(read_file(dir + "/out/7.bmp"), read_file(dir + "/out/1.bmp"));
    // A threshold instead of dithering: 120 lights nothing at level 120, all at 119.
    r = run_process({FRAMES_TOOL, "--out", dir + "/t", "--count", "3", "--from", video, "--threshold", "119"},
                    {{"PATH", bin + ":/usr/bin:/bin"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote 3 frames to " + dir + "/t/\n");
    EXPECT_EQ(lit(read_picture(dir + "/t/2.bmp")), 0);
    EXPECT_EQ(lit(read_picture(dir + "/t/3.bmp")), 128 * 128);
}

TEST(FramesToolTest, FfmpegFailureIsReported)
{
    const std::string dir = scratch_dir("badvideo");
    std::ofstream(dir + "/clip.mp4") << "x";
    const std::string bin = fake_ffmpeg(dir, 0, 1);
    const ProcessResult r = run_process({FRAMES_TOOL, "--out", dir + "/out", "--from", dir + "/clip.mp4"},
                                        {{"PATH", bin + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ffmpeg could not decode"), std::string::npos) << r.err;
}

TEST(PicturesToolTest, TheCommittedPicturesAreWhatTheToolDraws)
{
    const std::string dir = scratch_dir("pic");
    const ProcessResult r = run_process({PICTURES_TOOL, dir});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"ostrel.bmp", "ostrel_2.bmp", "ostrel_3.bmp"}) {
        EXPECT_EQ(read_file(dir + "/" + name), read_file(std::string(SOURCE_DIR) + "/pic/" + name)) << name;
        EXPECT_GT(lit(read_picture(dir + "/" + name)), 500) << name;
    }
}
