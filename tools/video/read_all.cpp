#include "read_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace video {

ReadResult read_all(int fd, uint8_t *buf, size_t n, bool (*stop)())
{
    ReadResult r;
    while (r.got < n) {
        // Asked before each read too: a stop that came just before a read
        // would not interrupt it.
        if (stop != nullptr && stop()) {
            r.stopped = true;
            break;
        }
        // A signal that comes between that look and the read would not cut
        // the read short: the wait for input looks again now and then.
        if (stop != nullptr) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue; // nothing yet, or a signal: look at the stop again
        }
        const ssize_t k = read(fd, buf + r.got, n - r.got);
        if (k > 0) {
            r.got += static_cast<size_t>(k);
        } else if (k == 0) {
            break;
        } else if (errno != EINTR) {
            r.error = errno;
            break;
        }
    }
    return r;
}

} // namespace video
