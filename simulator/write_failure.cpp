#include "write_failure.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace sim {

namespace {

bool failed = false;

// At process exit, after everything else that runs then: a 0 status becomes 2
// when a write failed. Only on_exit sees the status the program exits with.
void exit_status(int status, void *)
{
    if (status != 0 || !failed)
        return;
    std::cout.flush();
    std::cerr.flush();
    fflush(nullptr);
    _exit(2);
}

// Registered before anything else the program registers, so it runs last.
__attribute__((constructor(101))) void watch_exit_status()
{
    on_exit(exit_status, nullptr);
}

} // namespace

void WriteFailure::report(const std::string &file, int err)
{
    report_as("cannot write " + file, err);
}

void WriteFailure::report_as(const std::string &what, int err)
{
    failed = true;
    if (happened_)
        return;
    happened_ = true;
    fprintf(stderr, "sim: %s: %s\n", what.c_str(), strerror(err ? err : EIO));
}

bool write_failed()
{
    return failed;
}

void forget_write_failures()
{
    failed = false;
}

} // namespace sim
