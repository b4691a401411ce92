// Runs a program as a child process with extra environment variables and
// collects what it wrote and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// argv[0] is the program; env entries are added to (or replace those of) the
// current environment; cwd is the working directory ("" for the current one);
// standard input is the file stdin_path ("": ours).
ProcessResult run_process(const std::vector<std::string> &argv, const Env &env = {}, const std::string &cwd = "",
                          const std::string &stdin_path = "");

// In a forked child: replaces it with argv[0] (through the emulator when the
// tests are emulated), or ends it with status 127.
[[noreturn]] void exec_program(const std::vector<std::string> &argv);

std::string read_file(const std::string &path);
// A fresh empty directory under the test's temporary directory.
std::string scratch_dir(const std::string &name);
