// A file written under a temporary name beside its target and renamed over it
// once complete, so nobody sees half of it. The temporary file is created
// exclusively: a link planted where it would go is never written through. A
// target that exists and is no regular file (a device, a pipe) is written
// to directly.
#pragma once

#include <cstdio>
#include <string>

namespace sim {

class ReplacingFile {
public:
    // Creates the temporary file; on failure file() is null and errno says why.
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless it was committed; errno is kept.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    FILE *file() const { return file_; }
    const std::string &target() const { return target_; }
    // Whether the target is written to directly, not replaced.
    bool direct() const { return direct_; }

    // Flushes, closes and renames the file into place. False, with errno set,
    // when any write or the rename failed; the target is then left as it was.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    FILE *file_ = nullptr;
    bool direct_ = false;
};

} // namespace sim
