/*
 * Replaces stdout with a stream whose buffer empties through write_out, which goes on after
 * interrupted and partial writes. The first real failure sets failed, prints one line and calls
 * the hook; from then on write_out returns -1 without writing. For a status of 0, finish flushes
 * first, so a failure in the last buffered bytes still counts.
 */
#include "standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace tool {

namespace {

const char *name = "";
bool failed = false;
void (*failure_hook)() = nullptr;

ssize_t write_out(void *, const char *buf, size_t size)
{
    size_t done = 0;
    while (done < size && !failed) {
        const ssize_t n = write(STDOUT_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = true;
            // A write of 0 bytes sets no errno, so EIO gives the reason.
            fprintf(stderr, "%s: cannot write standard output: %s\n", name, strerror(n < 0 ? errno : EIO));
            if (failure_hook != nullptr)
                failure_hook();
        } else {
            done += static_cast<size_t>(n);
        }
    }
    return failed ? -1 : static_cast<ssize_t>(size);
}

} // namespace

void start_output(const char *program, void (*on_failure)())
{
    // Kept as a pointer, so the string must last as long as the output does.
    name = program;
    failure_hook = on_failure;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open takes the lowest free number: this one, as those below are open.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd)
            close(held);
    }
    cookie_io_functions_t io = {};
    io.write = write_out;
    FILE *out = fopencookie(nullptr, "w", io);
    if (out == nullptr)
        return;
    setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = out;
}

int finish(int status)
{
    return status == 0 && output_failed() ? 1 : status;
}

bool output_failed()
{
    fflush(stdout);
    return failed;
}

} // namespace tool
