// A BMP file as the readers take it in: from the start to the end, once,
// through a buffer of its own. An open or a read that a signal interrupts
// (EINTR) is tried again unless the stop hook asks to stop; a stream that
// cannot seek (a pipe, a FIFO) skips forward to the pixel data by reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    size_t read(uint8_t *out, size_t n)
    {
        if (n <= static_cast<size_t>(end_ - next_)) {
            std::memcpy(out, next_, n);
            next_ += n;
            return n;
        }
        return read_more(out, n);
    }
    // Why the last read came short: errno, or 0 when the data ended.
    int error() const { return error_; }
    // Moves on to `offset`, counted from the start of the file.
    // Short: a seek or read failed (error() says why), the data ended first
    // (error() 0) or a stop was asked; Behind: the stream cannot go back.
    enum class Skip { Done, Short, Behind };
    Skip skip_to(uint64_t offset);
    // A stop was asked while the file was opened or read.
    bool stopped() const { return stopped_; }
    // The bytes from `offset` to the end of a regular file; -1 for any other
    // file, whose size is only known once it has been read.
    int64_t bytes_after(uint64_t offset) const;

private:
    size_t read_more(uint8_t *out, size_t n);
    // One read of the file; 0 at its end or, with error_ set, on a failure or a stop.
    size_t fetch(uint8_t *out, size_t n);
    // Asks the stop hook after an interruption; true to try again.
    bool retry();
    // Where the next byte comes from in the file.
    uint64_t position() const { return fetched_ - static_cast<uint64_t>(end_ - next_); }

    StopHook stop_;
    int fd_ = -1;
    bool seekable_ = false;
    bool stopped_ = false;
    int error_ = 0;
    uint64_t fetched_ = 0; // the file offset after the last read
    uint8_t buffer_[4096];
    const uint8_t *next_ = buffer_;
    const uint8_t *end_ = buffer_;
};

} // namespace bmp
