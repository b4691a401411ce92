// Runs a program whose sleeps take no time: a seccomp filter hands each of
// its clock_nanosleep calls to this process, which looks at the world while
// the program waits and then lets the call return at once, as if the time
// had passed. The program itself is unchanged and makes its real calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fakes {

struct SleptRun {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// on_sleep runs at each sleep of the program; when it returns false the
// program gets SIGINT there, and its later sleeps return at once. Returns
// nothing, with the reason in why_not, where seccomp user notification is
// not to be had (an emulator, an old kernel). Gives up, killing the program,
// when it neither sleeps nor ends for timeout_s seconds.
std::optional<SleptRun> run_with_virtual_sleep(const std::vector<std::string> &argv,
                                               const std::vector<std::pair<std::string, std::string>> &env,
                                               const std::string &cwd, const std::function<bool()> &on_sleep,
                                               std::string &why_not, int timeout_s = 60);

} // namespace fakes
