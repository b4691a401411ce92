#include "read_all.h"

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
