#include "mailbox.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel::board {

namespace {

// The VideoCore mailbox driver's one request: a property buffer in, the same
// buffer answered.
constexpr unsigned long kPropertyRequest = _IOWR(100, 0, char *);
constexpr uint32_t kGetClockRate = 0x00030002;
constexpr uint32_t kCoreClock = 4;
constexpr uint32_t kAnswered = 0x80000000;

} // namespace

uint32_t firmware_core_clock(std::string &why)
{
    const int fd = open("/dev/vcio", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("/dev/vcio: ") + std::strerror(errno);
        return 0;
    }
    // Size, request; one tag: its id, value size, request size, clock id,
    // rate; the end tag.
    alignas(16) uint32_t buffer[8] = {sizeof buffer, 0, kGetClockRate, 8, 0, kCoreClock, 0, 0};
    const int rc = ioctl(fd, kPropertyRequest, buffer);
    const int error = errno;
    close(fd);
    if (rc < 0) {
        why = std::string("/dev/vcio: ") + std::strerror(error);
        return 0;
    }
    if (buffer[1] != kAnswered || (buffer[4] & kAnswered) == 0 || buffer[5] != kCoreClock || buffer[6] == 0) {
        why = "the firmware does not report the core clock";
        return 0;
    }
    return buffer[6];
}

} // namespace ostrel::board
