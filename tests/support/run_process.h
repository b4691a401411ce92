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
// current environment; cwd is the working directory ("" for the current one).
ProcessResult run_process(const std::vector<std::string> &argv, const Env &env = {}, const std::string &cwd = "");

std::string read_file(const std::string &path);
// A fresh empty directory under the test's temporary directory.
std::string scratch_dir(const std::string &name);
