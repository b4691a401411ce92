#include "virtual_sleep.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>

#include "files.h"

extern char **environ;

namespace fakes {

namespace {

// Sleeps go to the listener; everything else runs as usual. The program
// makes only native system calls, so the architecture is not checked.
int install_filter()
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clock_nanosleep, 2, 0),
#ifdef SYS_clock_nanosleep_time64
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clock_nanosleep_time64, 1, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clock_nanosleep, 1, 0),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// One byte carrying one descriptor over a Unix socket.
struct FdMessage {
    FdMessage()
    {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
};

void send_fd(int socket, int fd)
{
    FdMessage m;
    cmsghdr *c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    sendmsg(socket, &m.msg, 0);
}

int receive_fd(int socket)
{
    FdMessage m;
    if (recvmsg(socket, &m.msg, 0) <= 0)
        return -1;
    cmsghdr *c = CMSG_FIRSTHDR(&m.msg);
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
}

// The child between fork and exec: only calls that are safe there.
[[noreturn]] void become_program(int socket, const char *cwd, int out, int err, char *const argv[], char *const envp[])
{
    dup2(out, 1);
    dup2(err, 2);
    if (*cwd && chdir(cwd) != 0)
        _exit(126);
    const int listener = install_filter();
    if (listener < 0)
        _exit(125); // the parent sees no descriptor and says why
    send_fd(socket, listener);
    close(listener);
    close(socket);
    execve(argv[0], argv, envp);
    _exit(127);
}

// Answers the program's sleeps until it ends; its wait status, or nothing
// when it went quiet for timeout_s seconds.
std::optional<int> supervise(int listener, pid_t child, const std::function<bool()> &on_sleep, int timeout_s)
{
    bool stopping = false;
    int quiet_ms = 0;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        pollfd p{listener, POLLIN, 0};
        constexpr int kLook = 50; // how often to look whether it ended
        if (poll(&p, 1, kLook) <= 0) {
            if ((quiet_ms += kLook) > timeout_s * 1000)
                return std::nullopt;
            continue;
        }
        quiet_ms = 0;
        seccomp_notif request{};
        if (!(p.revents & POLLIN) || ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
            continue; // gone, or the sleep was given up (a signal) before it was read
        if (!stopping && !on_sleep()) {
            kill(child, SIGINT);
            stopping = true;
        }
        seccomp_notif_resp response{};
        response.id = request.id; // val 0, error 0: the time has passed
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

} // namespace

std::optional<SleptRun> run_with_virtual_sleep(const std::vector<std::string> &argv,
                                               const std::vector<std::pair<std::string, std::string>> &env,
                                               const std::string &cwd, const std::function<bool()> &on_sleep,
                                               std::string &why_not, int timeout_s)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; e++) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto &[name, value] : env)
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced)
            env_strings.push_back(entry);
    }
    for (const auto &[name, value] : env)
        env_strings.push_back(name + "=" + value);
    std::vector<char *> envp, args;
    for (std::string &s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (std::string &s : argv_copy)
        args.push_back(s.data());
    args.push_back(nullptr);

    const std::string dir = std::filesystem::temp_directory_path() / ("ostrel-slept-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string out_path = dir + "/out", err_path = dir + "/err";
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int sockets[2];
    if (out < 0 || err < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        why_not = std::string("cannot prepare the run: ") + std::strerror(errno);
        return std::nullopt;
    }

    const pid_t child = fork();
    if (child == 0)
        become_program(sockets[1], cwd.c_str(), out, err, args.data(), envp.data());
    close(sockets[1]);
    close(out);
    close(err);
    const int listener = receive_fd(sockets[0]);
    close(sockets[0]);

    SleptRun run;
    if (listener < 0) {
        why_not = "seccomp user notification is not available here (an emulator or an old kernel?)";
        waitpid(child, nullptr, 0);
        std::filesystem::remove_all(dir);
        return std::nullopt;
    }
    std::optional<int> status = supervise(listener, child, on_sleep, timeout_s);
    close(listener);
    if (!status) {
        kill(child, SIGKILL);
        status = 0;
        waitpid(child, &*status, 0);
    }
    run.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::filesystem::remove_all(dir);
    return run;
}

} // namespace fakes
