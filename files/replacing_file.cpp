#include "replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace files {

namespace {

// The temporary names a signal handler may have to remove: fixed slots, so
// that it reads no memory being changed under it. A name that finds no slot
// is only left behind by a signal.
struct Slot {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
std::array<Slot, 16> slots;

int keep(const std::string &path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (size_t i = 0; i < slots.size(); i++)
        if (!slots[i].used) {
            memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].used = 1;
            return static_cast<int>(i);
        }
    return -1;
}

void release(int slot)
{
    if (slot >= 0)
        slots[static_cast<size_t>(slot)].used = 0;
}

void on_fatal(int sig)
{
    const int saved = errno;
    for (const Slot &s : slots)
        if (s.used)
            unlink(s.path);
    // Then as the signal would have done: blocked while this runs, it ends
    // the process once unblocked.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    errno = saved;
}

const std::vector<int> &fatal_list()
{
    static const std::vector<int> list = [] {
        std::vector<int> l = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
                              SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
                              SIGTRAP, SIGXFSZ};
#ifdef SIGSTKFLT // not on every architecture
        l.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
        l.push_back(SIGPWR);
#endif
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
            l.push_back(sig);
        return l;
    }();
    return list;
}

// The descriptor a name stands for when it is one of the process's own, else -1.
int own_descriptor(const std::string &path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t n = strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9)
            continue;
        int fd = 0;
        for (size_t i = n; i < path.size(); i++) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// The target to write into, when it is not to be replaced: a descriptor, or
// -1 (errno set when that is a failure, 0 when the target is to be replaced).
int open_direct(const std::string &target)
{
    errno = 0;
    if (const int own = own_descriptor(target); own >= 0)
        return fcntl(own, F_DUPFD_CLOEXEC, 3);
    // Without O_CREAT nothing is made, and without O_TRUNC nothing is lost
    // when what opened turns out to be a regular file. O_NONBLOCK: a FIFO
    // opens at once when nobody reads it yet (ENXIO), and a device without
    // carrier does not hang the open.
    int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO)
        fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); // a FIFO: wait for its reader
    if (fd < 0) {
        // Something there that is no regular file and does not open (a FIFO
        // or a device not ours to write) is not to be replaced: the open's
        // reason stands. This look only ever leads to a failure.
        const int err = errno;
        struct stat st {};
        const bool keep_it = err == EINTR || (err != ENOENT && stat(target.c_str(), &st) == 0 &&
                                               !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
        errno = keep_it ? err : 0; // else the temporary file and the rename say
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
        close(fd);
        errno = 0;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE *stream_of(int fd)
{
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

} // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target))
{
    const int fd = open_direct(target_);
    if (fd >= 0 || errno != 0) {
        direct_ = true;
        if (fd >= 0)
            file_ = stream_of(fd);
        return;
    }
    temp_ = target_ + ".tmpXXXXXX";
    const int temp_fd = mkstemp(temp_.data()); // O_CREAT | O_EXCL under a fresh name
    if (temp_fd < 0) {
        temp_.clear();
        return;
    }
    slot_ = keep(temp_);
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(temp_fd, 0666 & ~mask) != 0 || !(file_ = fdopen(temp_fd, "wb"))) {
        const int err = errno;
        close(temp_fd);
        unlink(temp_.c_str());
        release(slot_);
        slot_ = -1;
        temp_.clear();
        errno = err;
    }
}

ReplacingFile::~ReplacingFile()
{
    const int err = errno; // the caller may still report why it gave up
    if (file_)
        fclose(file_);
    if (!temp_.empty())
        unlink(temp_.c_str());
    release(slot_);
    errno = err;
}

bool ReplacingFile::commit()
{
    if (!file_)
        return false;
    int err = 0;
    if (fflush(file_) != 0)
        err = errno;
    else if (ferror(file_))
        err = EIO; // an earlier write failed; its errno is long gone
    if (fclose(file_) != 0 && err == 0)
        err = errno;
    file_ = nullptr;
    if (err == 0 && !temp_.empty() && rename(temp_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err == 0) {
        temp_.clear();
        release(slot_);
        slot_ = -1;
    }
    errno = err;
    return err == 0;
}

FILE *open_stream(const std::string &path)
{
    const int own = own_descriptor(path);
    const int fd = own >= 0 ? fcntl(own, F_DUPFD_CLOEXEC, 3)
                            : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    FILE *f = fd < 0 ? nullptr : stream_of(fd);
    // Shared with the program's own output: a line at a time, so that lines
    // of both stay whole.
    if (f != nullptr && own >= 0)
        setvbuf(f, nullptr, _IOLBF, BUFSIZ);
    return f;
}

void remove_temporaries_on_signals()
{
    for (const int sig : fatal_list()) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)
            continue; // the program's own, ignored, or ours already
        struct sigaction ours {};
        ours.sa_handler = on_fatal;
        sigemptyset(&ours.sa_mask);
        // Every other fatal signal waits while the names are removed.
        for (const int other : fatal_list())
            sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_RESTART;
        sigaction(sig, &ours, nullptr);
    }
}

} // namespace files
