/*
 * Turns raw reads into lines, and blocks until there is something to read. Input is cut at line
 * breaks, the unfinished tail staying in line_ from one take() to the next; finish() hands that
 * tail over at the end of input. wait_for_input() goes before each read, so that a stop can end
 * the caller's loop.
 */
#include "line_reader.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <utility>

namespace show {

std::optional<std::string> LineReader::take(std::string_view bytes)
{
    std::optional<std::string> last;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (line_.size() < max_)
            line_.append(part.substr(0, max_ - line_.size()));
        started_ = true;
        if (end == std::string_view::npos)
            break;
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        // A later line in the same bytes replaces this one: "a\nb\nc" returns "b" and leaves "c"
        // in line_.
        last = std::move(line_);
        line_.clear();
        started_ = false;
        bytes.remove_prefix(end + 1);
    }
    return last;
}

std::optional<std::string> LineReader::finish()
{
    if (!started_)
        return std::nullopt;
    started_ = false;
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    return std::exchange(line_, std::string());
}

bool wait_for_input(int fd, bool (*stop_requested)())
{
    // The stop signals are held back from the look at the flag until the
    // wait has begun, which takes them: none slips in between.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before);
    bool ready = false;
    for (;;) {
        if (stop_requested())
            break;
        pollfd p{fd, POLLIN, 0};
        // The old mask is back only while ppoll waits; a signal caught there ends it with EINTR,
        // and the loop looks at the flag again.
        const int n = ppoll(&p, 1, nullptr, &before);
        if (n > 0) {
            ready = true;
            break;
        }
        if (n < 0 && errno != EINTR) {
            ready = true; // the read says what is wrong
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return ready;
}

} // namespace show
