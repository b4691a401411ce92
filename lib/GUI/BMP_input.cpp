#include "BMP_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bmp {

Input::~Input()
{
    if (f_ != nullptr)
        std::fclose(f_);
}

bool Input::retry()
{
    if (stop_ != nullptr && stop_() != 0)
        stopped_ = true;
    return !stopped_;
}

bool Input::open(const char *path)
{
    // A FIFO blocks here until a writer comes.
    while ((f_ = std::fopen(path, "rb")) == nullptr) {
        if (errno != EINTR || !retry())
            return false;
    }
    seekable_ = lseek(fileno(f_), 0, SEEK_CUR) != -1;
    return true;
}

size_t Input::read(uint8_t *buf, size_t n)
{
    size_t got = 0;
    error_ = 0;
    for (;;) {
        errno = 0;
        got += std::fread(buf + got, 1, n - got, f_);
        if (got == n)
            break;
        const int err = std::ferror(f_) ? errno : 0;
        if (err == EINTR) {
            // What the interrupted read had delivered is in `got`.
            std::clearerr(f_);
            if (retry())
                continue;
        } else {
            error_ = err;
        }
        break;
    }
    position_ += got;
    return got;
}

Input::Skip Input::skip_to(uint64_t offset, uint8_t *scratch, size_t scratch_size)
{
    if (seekable_) {
        if (fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0)
            return Skip::Done;
        error_ = errno;
        return Skip::Short;
    }
    if (offset < position_)
        return Skip::Behind;
    while (position_ < offset) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(offset - position_, scratch_size));
        if (read(scratch, want) < want)
            return Skip::Short;
    }
    return Skip::Done;
}

int64_t Input::bytes_after(uint64_t offset) const
{
    struct stat st;
    if (fstat(fileno(f_), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const auto size = static_cast<uint64_t>(st.st_size);
    return size > offset ? static_cast<int64_t>(size - offset) : 0;
}

} // namespace bmp
