// A BMP file as the readers take it in: from the start to the end, once.
// An open or a read that a signal interrupts (EINTR) is tried again unless the
// stop hook asks to stop; a stream that cannot seek (a pipe, a FIFO) skips
// forward to the pixel data by reading.
#pragma once

#include <cstdint>
#include <cstdio>

namespace bmp {

class Input {
public:
    using StopHook = int (*)(void);
    explicit Input(StopHook stop) : stop_(stop) {}
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // false when the file cannot be opened (errno says why) or a stop was asked.
    bool open(const char *path);
    // Reads n bytes; fewer when the data ends, on an error or on a stop.
    size_t read(uint8_t *buf, size_t n);
    // Why the last read came short: errno, or 0 when the data ended.
    int error() const { return error_; }
    // Moves on to `offset`, counted from the start of the file. Where it
    // cannot seek it reads forward, through `scratch` (at least one byte).
    // Short: a seek or read failed (error() says why), the data ended first
    // (error() 0) or a stop was asked; Behind: the stream cannot go back.
    enum class Skip { Done, Short, Behind };
    Skip skip_to(uint64_t offset, uint8_t *scratch, size_t scratch_size);
    // A stop was asked while the file was opened or read.
    bool stopped() const { return stopped_; }
    // The bytes from `offset` to the end of a regular file; -1 for any other
    // file, whose size is only known once it has been read.
    int64_t bytes_after(uint64_t offset) const;

private:
    // Asks the stop hook after an interruption; true to try again.
    bool retry();

    StopHook stop_;
    FILE *f_ = nullptr;
    bool seekable_ = false;
    bool stopped_ = false;
    int error_ = 0;
    uint64_t position_ = 0; // where reading forward has come to
};

} // namespace bmp
