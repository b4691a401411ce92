// The tools' outputs and children, run as processes: standard output that
// cannot be written, the board's outputs and their files, signals that end a
// run, and ffmpeg and ffprobe ended with the tool whatever they do.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>

#include "run_process.h"
#include "video_clips.h"
#include "emulation.h"

namespace fs = std::filesystem;

namespace {

const Env kSim = {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}};

Env with(Env env, const Env &more)
{
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// Standard input from path (a file, or a FIFO nobody writes).
ChildSetup input_from(const std::string &path)
{
    return [path] {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
            _exit(125);
        fcntl(STDIN_FILENO, F_SETFL, 0);
    };
}

std::string frames_file(const std::string &path, int n)
{
    std::mt19937 rng(7);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < n * 2048; i++)
        out.put(static_cast<char>(rng()));
    return path;
}

// Stand-ins for ffmpeg and ffprobe in dir/bin. ffmpeg sends `frames` random
// grey frames, then does `then` (a shell command); ffprobe says 10 fps, then
// does `probe_then`. Each writes its process id to dir/<name>.pid first.
std::string fake_tools(const std::string &dir, int frames, const std::string &then = "",
                       const std::string &probe_then = "")
{
    const std::string bin = dir + "/bin";
    fs::create_directories(bin);
    const auto write = [&](const std::string &name, const std::string &body) {
        std::ofstream script(bin + "/" + name);
        script << "#!/bin/sh\necho $$ > " << dir << "/" << name << ".pid\n" << body << "\n";
        script.close();
        chmod((bin + "/" + name).c_str(), 0755);
    };
    write("ffmpeg", "head -c " + std::to_string(16384 * frames) + " /dev/urandom\n" + then);
    write("ffprobe", probe_then + "\necho avg_frame_rate=10/1");
    return bin;
}

bool running(const std::string &pid_file)
{
    const std::string text = read_file(pid_file);
    if (text.empty())
        return false;
    const pid_t pid = std::stoi(text);
    // Reaped by the tool, or ended and reaped by init: gone. A zombie left
    // unreaped would still answer; so does one running.
    return kill(pid, 0) == 0 && read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos;
}

} // namespace

// A write to standard output that fails is said once, in the tool's name,
// and the status is 1 (help too); with the descriptor closed at start no
// file of the tool's lands on it.
TEST(ToolOutputTest, StandardOutputThatCannotBeWrittenIsSaidOnceWithStatus1)
{
    const std::string dir = scratch_dir("stdout");
    const std::string stream = frames_file(dir + "/frames", 2);
    const struct {
        std::string name;
        std::vector<std::string> args;
    } tools[] = {
        {"ostrel-play", {PLAY_PROGRAM, "--help"}},
        {"ostrel-play", {PLAY_PROGRAM, "-"}},
        {"ostrel-frames", {FRAMES_TOOL, "--help"}},
        {"ostrel-frames", {FRAMES_TOOL, "--count", "3", "--out", dir + "/frames-out"}},
        {"ostrel-pictures", {PICTURES_TOOL, "--help"}},
        {"ostrel-pictures", {PICTURES_TOOL, dir + "/pictures-out"}},
    };
    const struct {
        bool closed; // else /dev/full
        std::string reason;
    } ways[] = {{false, "No space left on device"}, {true, "Bad file descriptor"}};
    for (const auto &way : ways)
        for (const auto &t : tools) {
            SCOPED_TRACE(t.args[1] + (way.closed ? " >&-" : " >/dev/full"));
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            const StartedProcess p =
                start_process(t.args, kSim, "", way.closed ? -1 : full, [&stream, closed = way.closed] {
                    input_from(stream)();
                    if (closed)
                        close(STDOUT_FILENO);
                });
            close(full);
            const ProcessResult r = finish_process(p, 60);
            EXPECT_EQ(r.status, 1) << r.err;
            const std::string line = t.name + ": cannot write standard output: " + way.reason + "\n";
            const size_t at = r.err.find(line);
            EXPECT_NE(at, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "once: " << r.err;
        }
    // The files written with standard output closed are whole frames, nothing else.
    for (const char *file : {"/frames-out/3.bmp", "/pictures-out/ostrel_3.bmp"})
        EXPECT_EQ(fs::file_size(dir + file), 2110u) << file;
}

// The board's trace on standard output while the player's summary goes there
// too: all of the trace, and the summary.
TEST(ToolOutputTest, TheTraceGoesToStandardOutputWithThePlayer)
{
    const std::string dir = scratch_dir("trace");
    const ProcessResult r = run_process({PLAY_PROGRAM, "-"}, with(kSim, {{"OSTREL_SIM_TRACE", "/dev/stdout"}}), "",
                                        input_from(frames_file(dir + "/one", 1)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("init 1\n", 0), 0u) << r.out.substr(0, 200);
    // The chip select goes back to the bus function it had at start.
    EXPECT_TRUE(r.out.ends_with("i2c-end\npin-function 8 ALT0\nclose\n")) << r.out.substr(r.out.size() - 200);
    EXPECT_NE(r.out.find("\nplayed 1 frames in "), std::string::npos);
}

// A run's numbered pictures replace an earlier, longer run's: those beyond
// its last go at exit; names the board does not write stay.
TEST(ToolOutputTest, FramesOfAnEarlierLongerRunAreRemoved)
{
    const std::string dir = scratch_dir("frames");
    const std::string pictures = dir + "/pictures";
    fs::create_directories(pictures + "/000009.pbm");
    for (const char *name : {"000001.pbm", "000002.pbm", "000003.pbm", "000004.pbm", "1000000.pbm", "notes.txt",
                             "7.pbm", "0000005.pbm", "000006.pbm.keep", "000007.png"})
        std::ofstream(pictures + "/" + name) << "earlier";
    const ProcessResult r = run_process({PLAY_PROGRAM, "-"}, with(kSim, {{"OSTREL_SIM_FRAMES", pictures}}), "",
                                        input_from(frames_file(dir + "/two", 2)));
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(pictures))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"000001.pbm", "000002.pbm", "000009.pbm", "notes.txt", "7.pbm",
                                            "0000005.pbm", "000006.pbm.keep", "000007.png"}));
    EXPECT_NE(read_file(pictures + "/000002.pbm"), "earlier");
}

// A signal whose default ends the program takes the outputs' temporary files
// with it (the recording's lives the whole run), and then ends it as it would
// have; a file size limit is a write failure, not the end.
TEST(ToolOutputTest, SignalsThatEndTheProgramLeaveNoTemporaryFile)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    for (const int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string dir = scratch_dir("signal");
        const std::string fifo = dir + "/in";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int writer = open(fifo.c_str(), O_RDWR); // keeps the FIFO open, writes nothing
        const StartedProcess p = start_process({PLAY_PROGRAM, "-"}, with(kSim, {{"OSTREL_SIM_RECORD", dir + "/rec.gif"}}),
                                               "", -1, input_from(fifo));
        ASSERT_TRUE(wait_until_blocked(p.pid, SYS_read, 0));
        EXPECT_FALSE(temporary_files(dir).empty()) << "the recording's temporary file is there while it runs";
        kill(p.pid, sig);
        const ProcessResult r = finish_process(p, 60);
        close(writer);
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
    }
    const std::string dir = scratch_dir("limit");
    const ProcessResult r = run_process({PLAY_PROGRAM, "-"}, with(kSim, {{"OSTREL_SIM_SNAPSHOT", dir + "/glass.png"},
                                                                         {"OSTREL_SIM_SCALE", "8"}}),
                                        "", [in = frames_file(dir + "/one", 1)] {
                                            input_from(in)();
                                            const rlimit small{1000, 1000};
                                            setrlimit(RLIMIT_FSIZE, &small);
                                        });
    EXPECT_EQ(r.status, 2) << "the record is incomplete: " << r.err;
    EXPECT_NE(r.err.find("sim: cannot write " + dir + "/glass.png: File too large\n"), std::string::npos) << r.err;
    EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
}

TEST(ToolOutputTest, TwoFrameToolsInOneDirectoryAndAnEmptyPictureDirectory)
{
    // The first waits on a video that never comes, holding the directory.
    const std::string dir = scratch_dir("lock");
    std::ofstream(dir + "/clip.mp4") << "x";
    const Env path = {{"PATH", fake_tools(dir, 0, "exec sleep 60") + ":/usr/bin:/bin"}};
    const StartedProcess first =
        start_process({FRAMES_TOOL, "--out", dir + "/out", "--count", "5", "--from", dir + "/clip.mp4"}, path);
    for (int i = 0; i < 6000 && !running(dir + "/ffmpeg.pid"); i++)
        usleep(1000);
    std::ofstream(dir + "/out/9.bmp") << "the first one's";
    const ProcessResult second = run_process({FRAMES_TOOL, "--out", dir + "/out", "--count", "3"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "ostrel-frames: " + dir + "/out: another ostrel-frames is writing there\n");
    EXPECT_TRUE(fs::exists(dir + "/out/9.bmp")) << "nothing of the first one's removed";
    kill(first.pid, SIGTERM);
    EXPECT_EQ(finish_process(first, 60).status, 128 + SIGTERM);
    EXPECT_FALSE(running(dir + "/ffmpeg.pid"));

    const ProcessResult r = run_process({PICTURES_TOOL, ""});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ostrel-pictures: DIR is empty", 0), 0u) << r.err;
}

// A stop ends the tool whatever ffmpeg or ffprobe do: a child that ignores
// SIGTERM, one that stalls, is ended (SIGKILL after a grace); none is left.
TEST(ToolChildrenTest, AStopEndsTheToolAndItsChildWhateverTheChildDoes)
{
    const std::string stubborn = "trap '' TERM\nexec sleep 60"; // SIGTERM stays ignored across exec
    const struct {
        std::string what;
        std::vector<std::string> args; // CLIP stands for the video
        std::string then, probe_then, child;
        int status; // after the stop
    } cases[] = {
        {"the player, ffmpeg ignoring SIGTERM", {PLAY_PROGRAM, "--fps", "10", "CLIP"}, stubborn, "", "ffmpeg", 0},
        {"the player, ffprobe stalled", {PLAY_PROGRAM, "CLIP"}, "", stubborn, "ffprobe", 0},
        {"the frame tool, ffmpeg ignoring SIGTERM", {FRAMES_TOOL, "--out", "OUT", "--from", "CLIP"}, stubborn, "",
         "ffmpeg", -1},
    };
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what + ", " + strsignal(sig));
            const std::string dir = scratch_dir("stop");
            std::ofstream(dir + "/clip.mp4") << "x";
            std::vector<std::string> args = c.args;
            for (std::string &a : args)
                a = a == "CLIP" ? dir + "/clip.mp4" : a == "OUT" ? dir + "/out" : a;
            const Env env = with(kSim, {{"PATH", fake_tools(dir, 1, c.then, c.probe_then) + ":/usr/bin:/bin"}});
            const StartedProcess p = start_process(args, env);
            for (int i = 0; i < 60000 && !running(dir + "/" + c.child + ".pid"); i++)
                usleep(1000);
            usleep(20000); // into its stubborn part
            kill(p.pid, sig);
            const ProcessResult r = finish_process(p, 30);
            EXPECT_EQ(r.status, c.status < 0 ? 128 + sig : c.status) << r.err;
            EXPECT_FALSE(running(dir + "/" + c.child + ".pid")) << "no child left";
        }
}

// With standard output closed at start the video still comes through its
// pipe (which must not get descriptor 1).
TEST(ToolChildrenTest, AVideoPlaysWithStandardOutputClosed)
{
    const std::string dir = scratch_dir("closed");
    std::ofstream(dir + "/clip.mp4") << "x";
    const Env env = with(kSim, {{"PATH", fake_tools(dir, 3) + ":/usr/bin:/bin"},
                                {"OSTREL_SIM_FRAMES", dir + "/shown"}});
    const ProcessResult r =
        run_process({PLAY_PROGRAM, "--fps", "10", dir + "/clip.mp4"}, env, "", [] { close(STDOUT_FILENO); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel-play: cannot write standard output: Bad file descriptor\n");
    EXPECT_TRUE(fs::exists(dir + "/shown/000003.pbm")) << "all three frames shown";
}

// ostrel-frames --from writes each frame as it is decoded: its memory does
// not grow with the count (it held every frame of the video).
TEST(ToolChildrenTest, FramesFromAVideoTakeNoMoreMemoryForMoreFrames)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so peak memory says nothing here";
#endif
    auto peak_kb = [](int count) {
        const std::string dir = scratch_dir("memory");
        std::ofstream(dir + "/clip.mp4") << "x";
        const std::string bin = fake_tools(dir, count);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
            if (!freopen("/dev/null", "w", stdout))
                _exit(126);
            exec_program({FRAMES_TOOL, "--out", dir + "/out", "--count", std::to_string(count), "--from",
                          dir + "/clip.mp4"});
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        fs::remove_all(dir);
        return usage.ru_maxrss;
    };
    const long few = peak_kb(200), many = peak_kb(4000);
    RecordProperty("peak_kb_200_frames", static_cast<int>(few));
    RecordProperty("peak_kb_4000_frames", static_cast<int>(many));
    // 3800 frames more held in memory are 7.6 MB.
    EXPECT_LE(many, few + 2048) << few << " kB for 200 frames, " << many << " kB for 4000";
}

// A stop while a real ffmpeg decodes: nothing from ffmpeg on standard error.
TEST(ToolChildrenTest, AStopPrintsNothingFromFfmpeg)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps test installs it)";
    const std::string dir = scratch_dir("quiet");
    const std::string clip = make_clip(dir, "clip.mp4", "testsrc=size=320x180:rate=25:duration=4");
    for (const char *at : {"picture:1", "picture:3", "picture:20"}) {
        const ProcessResult r = run_process({PLAY_PROGRAM, clip}, with(kSim, {{"OSTREL_SIM_SIGINT_AT", at}}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << at;
    }
    // A FIFO nobody writes as the video: ffmpeg waits in its open.
    const std::string fifo = dir + "/fifo.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const StartedProcess p = start_process({FRAMES_TOOL, "--out", dir + "/out", "--from", fifo});
    usleep(300000);
    kill(p.pid, SIGINT);
    const ProcessResult r = finish_process(p, 30);
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(r.err, "");
    // No process left with the FIFO as its input (an orphaned ffmpeg).
    for (const auto &e : fs::directory_iterator("/proc")) {
        if (e.path().filename().string().find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string cmdline = read_file(e.path().string() + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        EXPECT_EQ(cmdline.find("file:" + fifo + " "), std::string::npos) << "left: " << cmdline;
    }
}
