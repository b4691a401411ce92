/*
 * Measures stages in two processes. The parent starts its own executable again under valgrind, and
 * that child is expected to call count_each, which leaves one numbered dump per stage in a
 * temporary directory. The parent waits, reads the dumps back in number order, prints them and
 * removes the files. The stage count given to the parent must therefore match the number the child
 * runs.
 */
#include "callgrind_stages.h"

#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

void count_each(const Stage *stages, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const Stage &s = stages[i];
        s.setup();
        s.run();
        // The uncounted run may have changed what the stage works on, so it is prepared again
        // while collection is still off.
        s.setup();
        // This flips the collection state rather than setting it, so it relies on
        // --collect-atstart=no.
        CALLGRIND_TOGGLE_COLLECT;
        s.run();
        CALLGRIND_TOGGLE_COLLECT;
        // Dumping also zeroes the counters, so the next stage starts from nothing.
        CALLGRIND_DUMP_STATS_AT(s.name);
    }
}

namespace {

// The stage name and instruction count of one dump.
bool read_dump(const std::string &file, std::string &name, std::string &count)
{
    std::ifstream in(file);
    const std::string trigger = "desc: Trigger: Client Request: ", summary = "summary: ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(trigger, 0) == 0)
            name = line.substr(trigger.size());
        else if (line.rfind(summary, 0) == 0)
            count = line.substr(summary.size());
    }
    return !name.empty() && !count.empty();
}

std::string grouped(const std::string &digits)
{
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // For 1234567, commas go in at i = 1 and i = 4 (6 and 3 digits left), giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

// Runs this program under callgrind and prints what each stage cost.
int run_under_callgrind(const char *program, size_t stages)
{
    char dir[] = "/tmp/callgrind_stages.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::fprintf(stderr, "%s: mkdtemp: %s\n", program, std::strerror(errno));
        return 1;
    }
    const std::string out = std::string(dir) + "/stage", log = std::string(dir) + "/valgrind.log";
    // readlink adds no terminator; the zero fill and the spare byte supply it.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) {
        std::fprintf(stderr, "%s: /proc/self/exe: %s\n", program, std::strerror(errno));
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string out_arg = "--callgrind-out-file=" + out, log_arg = "--log-file=" + log;
        execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", out_arg.c_str(), log_arg.c_str(),
               self, static_cast<char *>(nullptr));
        std::fprintf(stderr, "%s: valgrind (apt-get install valgrind): %s\n", program, std::strerror(errno));
        // _exit leaves the stdio buffers copied by fork unflushed, so the parent's pending output
        // isn't printed twice.
        _exit(127);
    }
    int status = 0;
    const bool ran = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int result = 0;
    if (!ran) {
        std::fprintf(stderr, "%s: the run under callgrind failed; its log:\n", program);
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            std::fprintf(stderr, "  %s\n", line.c_str());
        result = 1;
    }
    for (size_t i = 1; ran && i <= stages; i++) {
        std::string name, count;
        if (!read_dump(out + "." + std::to_string(i), name, count)) {
            std::fprintf(stderr, "%s: no count for stage %zu\n", program, i);
            result = 1;
            break;
        }
        std::printf("%-52s %10s instructions\n", name.c_str(), grouped(count).c_str());
    }
    // Index 0 is the unnumbered file; rmdir needs the directory empty.
    for (size_t i = 0; i <= stages; i++)
        unlink((i == 0 ? out : out + "." + std::to_string(i)).c_str());
    unlink(log.c_str());
    rmdir(dir);
    return result;
}

} // namespace bench
