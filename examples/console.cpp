#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DEV_Config.h"

namespace {

bool failed = false;

ssize_t write_out(void *, const char *buf, size_t size)
{
    size_t done = 0;
    while (done < size && !failed) {
        const ssize_t n = write(STDOUT_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = true;
            fprintf(stderr, "main: cannot write standard output: %s\n", strerror(n < 0 ? errno : EIO));
            DEV_Request_Stop();
        } else {
            done += static_cast<size_t>(n);
        }
    }
    return failed ? -1 : static_cast<ssize_t>(size);
}

} // namespace

extern "C" {

void Console_Start(void)
{
    cookie_io_functions_t io = {};
    io.write = write_out;
    FILE *out = fopencookie(nullptr, "w", io);
    if (out == nullptr)
        return;
    setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = out;
}

int Console_Failed(void)
{
    fflush(stdout);
    return failed;
}

} // extern "C"
