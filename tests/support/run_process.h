// Runs a program as a child process with extra environment variables and
// collects what it wrote and how it ended.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// In a forked child: replaces it with argv[0] (through the emulator when the
// tests are emulated), or ends it with status 127.
[[noreturn]] void exec_program(const std::vector<std::string> &argv);

std::string read_file(const std::string &path);
// A fresh empty directory under the test's temporary directory.
std::string scratch_dir(const std::string &name);
