// The terminal view on a pseudo-terminal, in a child process: the terminal is
// given back however the program ends, and the program's own handling of its
// signals stays as it was.
#include "tty_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <functional>
#include <regex>
#include <string>

using sim::Glass;
using sim::TtyView;

namespace {

const std::string kRestore = "\x1b" "7\x1b[r\x1b" "8";
const std::regex kRegion("\x1b\\[[0-9]+;[0-9]+r"); // a scroll region set

struct Ended {
    int status = -1; // exit status, or 128 + signal
    std::string screen;
};

// Runs body in a child whose terminal is a fresh 140 x 80 pseudo-terminal
// handed to body as fd; collects what reached the terminal.
Ended on_terminal(const std::function<void(int fd)> &body)
{
    termios raw{};
    cfmakeraw(&raw);
    winsize size{80, 140, 0, 0};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, &size) != 0) {
        ADD_FAILURE() << "openpty: " << strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        body(slave);
        _exit(0);
    }
    close(slave);
    Ended e;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            e.screen.append(buf, static_cast<size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            break; // EIO: the child's end is closed
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
}

Glass stripes()
{
    Glass g;
    for (int y = 0; y < Glass::kSize; y += 4)
        for (int x = 0; x < Glass::kSize; x++)
            g.lit[static_cast<size_t>(y * Glass::kSize + x)] = 1;
    return g;
}

volatile sig_atomic_t caught = 0;

} // namespace

TEST(TtyViewTest, EndingSignalWithoutAHandlerRestoresTheTerminalAndStillEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        const Ended e = on_terminal([sig](int fd) {
            TtyView view(fd);
            view.show(stripes());
            raise(sig);
            _exit(99); // not reached: the signal ends the program
        });
        EXPECT_EQ(e.status, 128 + sig) << strsignal(sig);
        EXPECT_TRUE(e.screen.ends_with(kRestore)) << strsignal(sig);
        EXPECT_TRUE(std::regex_search(e.screen, kRegion)) << "the view was drawn";
    }
}

TEST(TtyViewTest, ProgramsHandlerRunsAfterTheRestore)
{
    // One handler of each kind; each ends the program its own way.
    const Ended plain = on_terminal([](int fd) {
        signal(SIGTERM, [](int) {
            write(STDERR_FILENO, "bye", 3);
            _exit(3);
        });
        dup2(fd, STDERR_FILENO);
        TtyView view(fd);
        raise(SIGTERM);
    });
    EXPECT_EQ(plain.status, 3);
    EXPECT_TRUE(plain.screen.ends_with(kRestore + "bye"));

    const Ended with_info = on_terminal([](int fd) {
        struct sigaction sa {};
        sa.sa_flags = SA_SIGINFO;
        sa.sa_sigaction = [](int, siginfo_t *info, void *) { _exit(info->si_pid == getpid() ? 4 : 5); };
        sigaction(SIGHUP, &sa, nullptr);
        TtyView view(fd);
        raise(SIGHUP);
    });
    EXPECT_EQ(with_info.status, 4) << "the handler sees the signal's information";
    EXPECT_TRUE(with_info.screen.ends_with(kRestore));
}

TEST(TtyViewTest, ProgramThatGoesOnAfterItsHandlerKeepsTheView)
{
    const Ended e = on_terminal([](int fd) {
        signal(SIGTERM, [](int) { caught = 1; });
        TtyView view(fd);
        view.show(stripes());
        raise(SIGTERM);
        if (!caught)
            _exit(7);
        view.show(stripes()); // drawn again in full: the terminal was given back meanwhile
        view.finish();
        // Given back as it was, the program's handler stays.
        struct sigaction now {};
        sigaction(SIGTERM, nullptr, &now);
        _exit(now.sa_handler != SIG_DFL && !(now.sa_flags & SA_SIGINFO) ? 0 : 8);
    });
    EXPECT_EQ(e.status, 0);
    const size_t restored = e.screen.find(kRestore);
    ASSERT_NE(restored, std::string::npos);
    const std::string after = e.screen.substr(restored + kRestore.size());
    std::smatch region;
    ASSERT_TRUE(std::regex_search(after, region, kRegion)) << "the scroll region is set again";
    EXPECT_NE(after.find("\xe2\x96\x80", static_cast<size_t>(region.position())), std::string::npos)
        << "and the glass redrawn";
    EXPECT_TRUE(e.screen.ends_with(kRestore));
}

TEST(TtyViewTest, IgnoredSignalsAndHandlersInstalledLaterAreLeftAlone)
{
    const Ended e = on_terminal([](int fd) {
        signal(SIGHUP, SIG_IGN);
        TtyView view(fd);
        raise(SIGHUP); // ignored: nothing happens
        signal(SIGTERM, [](int) { _exit(6); });
        view.finish(); // must not put its own disposition back over the program's
        struct sigaction hup {};
        sigaction(SIGHUP, nullptr, &hup);
        if (hup.sa_handler != SIG_IGN)
            _exit(9);
        raise(SIGTERM);
    });
    EXPECT_EQ(e.status, 6);
    EXPECT_EQ(e.screen.find(kRestore), e.screen.size() - kRestore.size()) << "restored once, at the finish";
}

// Ctrl-Z: the terminal is given back before the program stops, and the glass
// drawn again in full once it is continued.
TEST(TtyViewTest, CtrlZGivesTheTerminalBackAndTheGlassComesBackOnContinue)
{
    if (const char *preload = getenv("LD_PRELOAD"); preload && strstr(preload, "vgpreload"))
        GTEST_SKIP() << "under valgrind a process does not stop on SIGTSTP";
    termios raw{};
    cfmakeraw(&raw);
    winsize size{80, 140, 0, 0};
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, &size), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setpgid(0, 0); // a group of its own whose parent is in the session: a stop is not discarded
        TtyView view(slave);
        view.show(stripes());
        raise(SIGTSTP);
        view.show(stripes()); // the same glass, drawn again: the terminal was someone else's meanwhile
        view.finish();
        _exit(0);
    }
    close(slave);
    std::string screen, at_stop;
    bool stopped = false;
    int status = 0;
    char buf[4096];
    for (int waited = 0; waited < 60000;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1) > 0) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break; // EIO: the child's end is closed
            screen.append(buf, static_cast<size_t>(n));
            continue;
        }
        waited++;
        const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (r == pid && WIFSTOPPED(status) && !stopped) {
            stopped = true;
            at_stop = screen;
            kill(pid, SIGCONT);
        }
    }
    close(master);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(stopped) << "the program stopped";
    EXPECT_TRUE(at_stop.ends_with(kRestore)) << "given back before the stop";
    const std::string after = screen.substr(at_stop.size());
    std::smatch region;
    ASSERT_TRUE(std::regex_search(after, region, kRegion)) << "the scroll region set again";
    EXPECT_NE(after.find("\xe2\x96\x80", static_cast<size_t>(region.position())), std::string::npos)
        << "and the glass redrawn";
    EXPECT_TRUE(screen.ends_with(kRestore));
}

// A resized terminal: laid out again for its new size, the glass redrawn.
TEST(TtyViewTest, AResizedTerminalIsDrawnAtItsNewSize)
{
    const Ended e = on_terminal([](int fd) {
        TtyView view(fd);
        view.show(stripes());
        const winsize smaller{40, 70, 0, 0}; // braille now: 33 lines for the glass
        ioctl(fd, TIOCSWINSZ, &smaller);
        raise(SIGWINCH);
        view.show(stripes());
        view.finish();
    });
    EXPECT_EQ(e.status, 0);
    const size_t resized = e.screen.find("\x1b[34;40r");
    ASSERT_NE(e.screen.find("\x1b[66;80r"), std::string::npos) << "half blocks at first";
    ASSERT_NE(resized, std::string::npos) << "the region for the new size";
    EXPECT_NE(e.screen.find("\xe2\xa0", resized), std::string::npos) << "the glass in braille";
    EXPECT_TRUE(e.screen.ends_with(kRestore));
}
