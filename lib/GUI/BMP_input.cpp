/*
 * Reads a file or pipe through one buffer, holding the bytes between next_ and end_ that were
 * fetched but not yet consumed. Reads and forward skips both draw on fetch, the one place that
 * calls read and advances fetched_. Calls interrupted by a signal go through retry, which asks the
 * stop callback whether to go on.
 */
#include "BMP_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace bmp {

Input::~Input()
{
    if (fd_ >= 0)
        close(fd_);
}

// Once stopped_ is set it stays set, so later interruptions give up too.
bool Input::retry()
{
    if (stop_ != nullptr && stop_() != 0)
        stopped_ = true;
    return !stopped_;
}

bool Input::open(const char *path)
{
    // A FIFO blocks here until a writer comes.
    while ((fd_ = ::open(path, O_RDONLY | O_CLOEXEC)) < 0) {
        if (errno != EINTR || !retry())
            return false;
    }
    seekable_ = lseek(fd_, 0, SEEK_CUR) != -1;
    return true;
}

// Returns 0 at end of input, on an error and on a stop alike; error_ and stopped_ tell them apart.
size_t Input::fetch(uint8_t *out, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd_, out, n);
        if (got >= 0) {
            fetched_ += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            error_ = errno;
            return 0;
        }
        if (!retry())
            return 0;
    }
}

// n must be at least the bytes still buffered, since all of them are copied to out first.
size_t Input::read_more(uint8_t *out, size_t n)
{
    error_ = 0;
    size_t done = static_cast<size_t>(end_ - next_);
    std::memcpy(out, next_, done);
    next_ = end_ = buffer_;
    while (done < n) {
        const size_t want = n - done;
        // Large reads go straight to `out`; small ones through the buffer.
        if (want >= sizeof buffer_) {
            const size_t got = fetch(out + done, want);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        const size_t got = fetch(buffer_, sizeof buffer_);
        if (got == 0)
            break;
        const size_t take = got < want ? got : want;
        std::memcpy(out + done, buffer_, take);
        done += take;
        // With 10 bytes wanted and 100 got, 90 stay buffered for the next call.
        next_ = buffer_ + take;
        end_ = buffer_ + got;
    }
    return done;
}

Input::Skip Input::skip_to(uint64_t offset)
{
    if (seekable_) {
        // Seeking past the end of a regular file succeeds; the next read then finds nothing.
        if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
            error_ = errno;
            return Skip::Short;
        }
        fetched_ = offset;
        next_ = end_ = buffer_;
        return Skip::Done;
    }
    // Bytes already consumed from a pipe cannot be read again.
    if (offset < position())
        return Skip::Behind;
    error_ = 0;
    while (position() < offset) {
        if (next_ == end_) {
            const size_t got = fetch(buffer_, sizeof buffer_);
            if (got == 0)
                return Skip::Short;
            next_ = buffer_;
            end_ = buffer_ + got;
        }
        const uint64_t left = offset - position();
        const auto have = static_cast<uint64_t>(end_ - next_);
        next_ += left < have ? left : have;
    }
    return Skip::Done;
}

// Gives -1 when the size is unknown, as for a pipe.
int64_t Input::bytes_after(uint64_t offset) const
{
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const auto size = static_cast<uint64_t>(st.st_size);
    return size > offset ? static_cast<int64_t>(size - offset) : 0;
}

} // namespace bmp
