#include "run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "emulation.h"

ProcessResult run_process(const std::vector<std::string> &argv, const Env &env, const std::string &cwd,
                          const ChildSetup &setup)
{
    // Output goes to files, not pipes: nothing can block however much is written.
    const std::string dir = scratch_dir("process");
    const std::string out_path = dir + "/out", err_path = dir + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const auto &[k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        if (setup)
            setup();
        exec_program(argv);
    }
    ProcessResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

void exec_program(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    if (const char *emulator = test_emulator())
        args.push_back(const_cast<char *>(emulator));
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scratch_dir(const std::string &name)
{
    static int counter = 0;
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path p = std::filesystem::path(testing::TempDir()) /
                              ("ostrel-" + std::to_string(getpid()) + "-" +
                               (info ? std::string(info->name()) : std::string("x")) + "-" + name + "-" +
                               std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}
