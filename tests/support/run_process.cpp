/*
 * Runs programs for the tests: start_process forks a child whose output goes to files in a scratch
 * directory, and finish_process reaps it and reads them back. Between the two a test can watch the
 * child through /proc with the wait functions, which poll as finish_process does when it has a
 * time limit. Scratch directories are recorded with a gtest listener that removes them later.
 */
#include "run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "emulation.h"

ProcessResult run_process(const std::vector<std::string> &argv, const Env &env, const std::string &cwd,
                          const ChildSetup &setup)
{
    return finish_process(start_process(argv, env, cwd, -1, setup));
}

StartedProcess start_process(const std::vector<std::string> &argv, const Env &env, const std::string &cwd, int out,
                             const ChildSetup &setup)
{
    // Output goes to files, not pipes: nothing can block however much is written.
    const std::string dir = scratch_dir("process");
    // An empty out_path tells finish_process that standard output went elsewhere and is not to be
    // read.
    StartedProcess p{-1, out < 0 ? dir + "/out" : "", dir + "/err"};
    p.pid = fork();
    if (p.pid == 0) {
        if (out < 0)
            out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const auto &[k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        // Runs after the output files are open and the directory is changed, so a set-up that
        // gives up root or mounts over a directory cannot get in the way of either.
        if (setup)
            setup();
        // Does not return, so the child never carries on with the parent's tests.
        exec_program(argv);
    }
    return p;
}

namespace {

// Calls `done` every millisecond until it is true or timeout_s seconds have
// passed; whether it became true.
template <typename F>
bool poll_until(int timeout_s, F done)
{
    // Counts sleeps, not clock time, so the real wait can be somewhat longer than timeout_s. The
    // condition is tested before the first sleep.
    for (long waited_ms = 0; !done(); waited_ms++) {
        if (waited_ms >= timeout_s * 1000L)
            return false;
        usleep(1000);
    }
    return true;
}

} // namespace

ProcessResult finish_process(const StartedProcess &p, int timeout_s)
{
    ProcessResult r;
    int status = 0;
    // A successful poll has already reaped the child and filled in status, so the blocking waitpid
    // is only for no time limit or after a kill. A killed program gives 128 + 9 = 137.
    if (timeout_s == 0 || !poll_until(timeout_s, [&] { return waitpid(p.pid, &status, WNOHANG) == p.pid; })) {
        if (timeout_s != 0)
            kill(p.pid, SIGKILL);
        waitpid(p.pid, &status, 0);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!p.out_path.empty())
        r.out = read_file(p.out_path);
    r.err = read_file(p.err_path);
    return r;
}

bool wait_until_blocked(int pid, long nr, long fd)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    return poll_until(60, [&] {
        // The state follows the name, which is in parentheses.
        const std::string stat = read_file(proc + "/stat");
        // The last parenthesis counts, as the name may hold some itself: in "42 (a) b) S 1" the
        // state is two characters after it.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.size() < close + 3 || stat[close + 2] != 'S')
            return false;
        // The line holds the call's number in decimal, then its arguments in hexadecimal, such as
        // 0x3 for descriptor 3.
        std::istringstream call(read_file(proc + "/syscall"));
        long number = -1;
        std::string first;
        call >> number >> first;
        return number == nr && (fd == -1 || std::strtol(first.c_str(), nullptr, 16) == fd);
    });
}

bool wait_until_taken(int pid, int signo)
{
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    // A signal can be pending for the thread (SigPnd) or the whole process (ShdPnd), so both masks
    // are joined. Signal n is bit n - 1: 15 is 0x4000.
    return poll_until(60, [&] {
        std::istringstream in(read_file(status));
        unsigned long long pending = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
                pending |= std::stoull(line.substr(7), nullptr, 16);
        return (pending & (1ULL << (signo - 1))) == 0;
    });
}

void exec_program(const std::vector<std::string> &argv)
{
    // Holds pointers into argv's own strings, which must live until execv. With an emulator,
    // args[0] is the emulator and the program becomes its first argument.
    std::vector<char *> args;
    if (const char *emulator = test_emulator())
        args.push_back(const_cast<char *>(emulator));
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers inherited from the test
    // program.
    _exit(127);
}

namespace {

// Scratch directories go when the test that made them passed (a failed
// test's stay for a look), and those made outside any test at the end.
class ScratchCleaner : public testing::EmptyTestEventListener {
public:
    void made(const std::filesystem::path &p, bool in_test) { (in_test ? of_test_ : of_program_).push_back(p); }

private:
    void OnTestEnd(const testing::TestInfo &info) override
    {
        if (!info.result()->Failed())
            remove(of_test_);
        // Cleared after a failure too, so the next test that passes does not remove the failed
        // one's directories.
        of_test_.clear();
    }
    void OnTestProgramEnd(const testing::UnitTest &) override { remove(of_program_); }
    static void remove(const std::vector<std::filesystem::path> &dirs)
    {
        // With an error code remove_all does not throw, so a directory that cannot be removed does
        // not upset the run.
        std::error_code ignored;
        for (const std::filesystem::path &p : dirs)
            std::filesystem::remove_all(p, ignored);
    }
    std::vector<std::filesystem::path> of_test_, of_program_;
};

ScratchCleaner &scratch_cleaner()
{
    // gtest owns listeners it is given: made once, handed over once.
    static ScratchCleaner *cleaner = [] {
        auto *c = new ScratchCleaner;
        testing::UnitTest::GetInstance()->listeners().Append(c);
        return c;
    }();
    return *cleaner;
}

} // namespace

std::string scratch_dir(const std::string &name)
{
    static int counter = 0;
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test programs running at once, and the counter separates calls
    // within one. What an earlier process with the same id left is removed first. A parameterised
    // test's name contains a slash, which makes the path nested, hence create_directories.
    std::filesystem::path p = std::filesystem::path(testing::TempDir()) /
                              ("ostrel-" + std::to_string(getpid()) + "-" +
                               (info ? std::string(info->name()) : std::string("x")) + "-" + name + "-" +
                               std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    scratch_cleaner().made(p, info != nullptr);
    return p.string();
}
