// Reading a whole block from a pipe or a file, the way both video readers
// and a raw frame stream need it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace video {

struct ReadResult {
    size_t got = 0;       // bytes read; n unless one of the others is set
    bool stopped = false; // stop() said so
    int error = 0;        // errno of a failed read
};

// Reads n bytes from fd, fewer only at the end of the input, on an error, or
// when stop() is true before a read, after one a signal interrupted, or at
// a look every 100 ms while no input comes (stop may be null: interrupted
// reads are retried).
ReadResult read_all(int fd, uint8_t *buf, size_t n, bool (*stop)());

} // namespace video
