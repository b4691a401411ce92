// The terminal view on a pseudo-terminal, in a child process: the terminal is
// given back however the program ends, and the program's own handling of its
// signals stays as it was.
#include "tty_view.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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
