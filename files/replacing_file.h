// A file written under a temporary name beside its target and renamed over it
// once complete, so nobody sees half of it. The temporary file is created
// exclusively: a link planted where it would go is never written through.
//
// A target that is no regular file is written into instead of being replaced:
// a device or a FIFO (decided on the file as opened, never on an earlier look
// at its name, so a link swapped in between cannot make a regular file be
// written into), and the process's own descriptors by name (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N), whatever they are.
#pragma once

#include <cstdio>
#include <string>

namespace files {

class ReplacingFile {
public:
    // Opens the target or creates the temporary file; on failure file() is
    // null and errno says why.
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless it was committed; errno is kept.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    FILE *file() const { return file_; }
    const std::string &target() const { return target_; }
    // Whether the target is written into, not replaced.
    bool direct() const { return direct_; }

    // Flushes, closes and renames the file into place. False, with errno set,
    // when any write or the rename failed; the target is then left as it was.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    int slot_ = -1; // where the temporary name is kept for a signal's sake
    FILE *file_ = nullptr;
    bool direct_ = false;
};

// A file written as it goes (a trace): created or truncated, except that the
// process's own descriptors by name are written at their place as they stand,
// a line at a time. Null with errno set on failure.
FILE *open_stream(const std::string &path);

// From now on, each signal whose default action ends the process (of those a
// program can catch) and whose action is still the default first
// removes the temporary files of every ReplacingFile not yet committed, then
// ends the process as it would have. Ignored signals stay ignored. Safe to
// call more than once.
void remove_temporaries_on_signals();

} // namespace files
