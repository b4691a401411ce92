#include "ffmpeg_video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "read_all.h"

extern char **environ;

namespace video {

const char kNoFfmpeg[] = "ffmpeg is not installed; install it (sudo apt-get install ffmpeg)";

bool installed(const char *program)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string entry = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string dir = entry.empty() ? std::string(".") : entry;
        if (access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

namespace {

// The children still running, ended at exit whichever way the program goes.
std::vector<pid_t> &children()
{
    static std::vector<pid_t> running;
    return running;
}

void end(pid_t pid);

void end_all_at_exit()
{
    while (!children().empty())
        end(children().back());
}

// A pipe end above the standard descriptors: with one of those closed at
// start the pipe would get it, and the child's set-up would undo it.
int above_standard(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// Starts args[0] with its standard output on a pipe; its standard error stays
// ours, so its messages reach the user. It gets a process group of its own: a
// Ctrl-C at the terminal is ours to handle, and we end it ourselves.
std::string spawn(const std::vector<std::string> &args, pid_t &pid, int &fd)
{
    int pipe_fd[2];
    if (pipe2(pipe_fd, O_CLOEXEC) != 0)
        return std::string("pipe: ") + strerror(errno);
    pipe_fd[0] = above_standard(pipe_fd[0]);
    pipe_fd[1] = above_standard(pipe_fd[1]);
    if (pipe_fd[0] < 0 || pipe_fd[1] < 0) {
        const int err = errno;
        for (const int end_fd : pipe_fd)
            if (end_fd >= 0)
                close(end_fd);
        return std::string("pipe: ") + strerror(err);
    }
    // Both ends close at exec, but for the one made the child's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fd[1]);
    if (rc != 0) {
        close(pipe_fd[0]);
        pid = -1;
        return "cannot start " + args[0] + ": " + strerror(rc);
    }
    fd = pipe_fd[0];
    if (children().empty()) {
        static bool registered = false;
        if (!registered)
            atexit(end_all_at_exit);
        registered = true;
    }
    children().push_back(pid);
    return "";
}

void forget(pid_t pid)
{
    auto &c = children();
    c.erase(std::remove(c.begin(), c.end(), pid), c.end());
}

bool ended_well(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ends a child that is to stop now, whatever it does: SIGTERM to its group,
// and SIGKILL when it has not ended after a short grace (it may ignore
// SIGTERM, or wait in an open of a FIFO that SIGTERM does not cut short).
// Its pipe is still open meanwhile, so it meets no broken pipe to complain of.
void end(pid_t pid)
{
    constexpr int kGraceMs = 200;
    kill(-pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kGraceMs; waited += 5) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            forget(pid);
            return;
        }
        const timespec five_ms{0, 5000000};
        nanosleep(&five_ms, nullptr);
    }
    kill(-pid, SIGKILL);
    ended_well(pid);
}

} // namespace

std::string probe_rate(const std::string &path, Rate &rate, bool (*stop)(), bool *stopped)
{
    pid_t pid;
    int fd;
    std::string err = spawn({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=avg_frame_rate,r_frame_rate", "-of", "default=noprint_wrappers=1",
                             "-i", "file:" + path},
                            pid, fd);
    if (!err.empty())
        return err;
    std::string text;
    uint8_t buf[512];
    for (;;) {
        const ReadResult r = read_all(fd, buf, sizeof buf, stop);
        if (r.stopped) {
            end(pid);
            close(fd);
            if (stopped != nullptr)
                *stopped = true;
            return "stopped";
        }
        text.append(reinterpret_cast<const char *>(buf), r.got);
        if (r.got < sizeof buf)
            break;
    }
    close(fd);
    if (!ended_well(pid))
        return "ffmpeg could not read " + path + " (its message is above)";
    Rate average, base;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind("avg_frame_rate=", 0) == 0)
            parse_rate(line.substr(15), average);
        else if (line.rfind("r_frame_rate=", 0) == 0)
            parse_rate(line.substr(13), base);
        start = end + 1;
    }
    if (!average.valid() && !base.valid())
        return path + ": no video with a frame rate in it (give one with --fps)";
    rate = average.valid() ? average : base;
    return "";
}

std::string Decoder::open(const std::string &path, const DecodeSettings &settings)
{
    close();
    path_ = path;
    settings_ = settings;
    // Padding before the range conversion: pad's black is 16 in limited-range
    // video, which the conversion then takes to 0 like the picture's own black.
    std::string filter = "scale=128:128:force_original_aspect_ratio=decrease,pad=128:128:(ow-iw)/2:(oh-ih)/2,"
                         "scale=out_range=full,format=gray";
    if (settings.rate.valid())
        filter = "fps=" + rate_text(settings.rate) + "," + filter;
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + path, "-an", "-sn",
                                  "-vf", filter};
    if (settings.max_frames > 0)
        args.insert(args.end(), {"-frames:v", std::to_string(settings.max_frames)});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "gray", "-"});
    return spawn(args, pid_, fd_);
}

Decoder::Result Decoder::next(Frame &frame, std::string &error)
{
    if (pid_ < 0)
        return Result::end;
    const ReadResult r = read_all(fd_, grey_.data(), grey_.size(), settings_.stop);
    if (r.got == grey_.size()) {
        frame = to_one_bit(grey_.data(), settings_.threshold);
        return Result::frame;
    }
    if (r.stopped)
        return Result::stopped;
    ::close(fd_);
    fd_ = -1;
    const bool well = ended_well(pid_);
    pid_ = -1;
    if (r.error != 0) {
        error = "reading from ffmpeg: " + std::string(strerror(r.error));
        return Result::fault;
    }
    if (!well) {
        error = "ffmpeg could not decode " + path_ + " (its message is above)";
        return Result::fault;
    }
    return Result::end;
}

void Decoder::close()
{
    if (pid_ > 0)
        end(pid_);
    pid_ = -1;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace video
