// Runs a program as a child process with extra environment variables and
// collects what it wrote and how it ended.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files.h" // read_file, for what a started process wrote

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs in the child just before the program starts (as another user, in a
// mount namespace of its own...); it ends the child with status 125 when it
// cannot set that up.
using ChildSetup = std::function<void()>;

// argv[0] is the program; env entries are added to (or replace those of) the
// current environment; cwd is the working directory ("" for the current one).
ProcessResult run_process(const std::vector<std::string> &argv, const Env &env = {}, const std::string &cwd = "",
                          const ChildSetup &setup = {});

// The same in two steps, for a test that acts while the program runs.
// Standard output goes to `out` when it is given (a pipe, /dev/full), and is
// then not collected; `setup` as for run_process.
struct StartedProcess {
    int pid = -1;
    std::string out_path, err_path;
};
StartedProcess start_process(const std::vector<std::string> &argv, const Env &env = {}, const std::string &cwd = "",
                             int out = -1, const ChildSetup &setup = {});
// Waits for the end; after timeout_s seconds (0: no limit) kills the program
// with SIGKILL, which shows as status 128 + 9.
ProcessResult finish_process(const StartedProcess &p, int timeout_s = 0);

// Waits until process pid sleeps in the system call numbered nr (the SYS_
// numbers of <sys/syscall.h>), with fd as its first argument when fd is not
// -1. False when it ended, or did not within a minute. Only for programs
// that run natively: an emulator makes the calls of its own machine.
bool wait_until_blocked(int pid, long nr, long fd = -1);

// Waits until process pid has taken the signal sent to it (no longer
// pending): a system call it waited in has then been cut short. False when
// it did not within a minute.
bool wait_until_taken(int pid, int signo);

// In a forked child: replaces it with argv[0] (through the emulator when the
// tests are emulated), or ends it with status 127.
[[noreturn]] void exec_program(const std::vector<std::string> &argv);

// A fresh empty directory under the test's temporary directory.
std::string scratch_dir(const std::string &name);
