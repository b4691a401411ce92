// Standard input line by line for --lines: only the latest whole line of
// what has come matters, and a line is held to a bounded length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace show {

class LineReader {
public:
    // Bytes of a line beyond max are dropped (no panel shows that many).
    explicit LineReader(size_t max = 65536) : max_(max) {}

    // Takes what came; the last line it completes, if any, without its
    // "\n" (or "\r\n").
    std::optional<std::string> take(std::string_view bytes);

    // At the end of input: the line that came without a "\n", if any.
    std::optional<std::string> finish();

private:
    size_t max_;
    std::string line_;
    bool started_ = false; // bytes of a line not yet ended have come
};

// Waits for input on fd, or a stop: true when fd can be read (or is at its
// end), false on a stop request. A stop asked just before the wait is seen.
bool wait_for_input(int fd, bool (*stop_requested)());

} // namespace show
