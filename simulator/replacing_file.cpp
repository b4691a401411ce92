#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sim {

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)), temp_(target_ + ".tmpXXXXXX")
{
    struct stat st {};
    if (stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a pipe (/dev/stdout) is written to; renaming over it
        // would replace it.
        temp_.clear();
        direct_ = true;
        const int fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && !(file_ = fdopen(fd, "wb"))) {
            const int err = errno;
            close(fd);
            errno = err;
        }
        return;
    }
    const int fd = mkstemp(temp_.data()); // O_CREAT | O_EXCL under a fresh name
    if (fd < 0) {
        temp_.clear();
        return;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 || !(file_ = fdopen(fd, "wb"))) {
        const int err = errno;
        close(fd);
        unlink(temp_.c_str());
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
    if (err == 0)
        temp_.clear();
    errno = err;
    return err == 0;
}

} // namespace sim
