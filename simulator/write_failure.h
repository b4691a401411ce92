// An output that cannot write says so once on standard error, naming the
// file and the system's reason, and the process's successful exit becomes
// status 2: a run whose record is incomplete is no success. A status the
// program chose itself stays.
#pragma once

#include <string>

namespace sim {

class WriteFailure {
public:
    // The first time only: "sim: cannot write FILE: REASON".
    void report(const std::string &file, int err);
    // The first time only, in the words given: "sim: WHAT: REASON".
    void report_as(const std::string &what, int err);
    bool happened() const { return happened_; }

private:
    bool happened_ = false;
};

// Whether any output failed to write since the board was last powered on,
// and forgetting it (the board does when it is).
bool write_failed();
void forget_write_failures();

} // namespace sim
