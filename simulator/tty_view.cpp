#include "tty_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace sim {

namespace {

void write_all(int fd, const char *s, size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(fd, s, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return;
        s += k;
        n -= static_cast<size_t>(k);
    }
}

void put(int fd, const std::string &s)
{
    write_all(fd, s.data(), s.size());
}

void utf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Gives the terminal back: the scroll region reset, the cursor where the
// program's output stands. Drawing saves that cursor first, so a drawing cut
// short is abandoned (CAN ends an escape sequence) and the cursor restored.
constexpr char kRestore[] = "\x1b" "7\x1b[r\x1b" "8";
constexpr char kAbandonDrawing[] = "\x18\x1b[0m\x1b" "8";

} // namespace

struct TtyView::State {
    int fd;
    bool half_blocks = false; // 1 x 2 pixels a cell; else braille, 2 x 4 dots
    int step = 1;             // pixels a braille dot stands for, per side
    int lines = 0;            // terminal lines the glass takes, border included
    volatile sig_atomic_t drawn = false;
    volatile sig_atomic_t finished = false;
    volatile sig_atomic_t drawing = false;
    volatile sig_atomic_t suspended = false; // given back while the program handles a signal
    std::string region;                      // sets the scroll region below the glass, cursor kept
    Glass shown;
};

namespace {

// The signals that end a program from the terminal or the system. The view
// restores the terminal first and then does what the program asked for.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[NSIG];
TtyView::State *volatile active = nullptr;

void on_signal(int sig, siginfo_t *info, void *context)
{
    const int saved_errno = errno;
    TtyView::State *s = active;
    const bool restore = s && !s->finished && !s->suspended;
    if (restore) {
        if (s->drawing)
            write_all(s->fd, kAbandonDrawing, sizeof kAbandonDrawing - 1);
        write_all(s->fd, kRestore, sizeof kRestore - 1);
        s->suspended = true;
    }
    const struct sigaction &before = previous[sig];
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // What the signal would have done: end the program by it.
        sigaction(sig, &before, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        raise(sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
    // The program's handler returned: the program goes on, and so does the view.
    if (restore && !s->finished) {
        write_all(s->fd, s->region.data(), s->region.size());
        s->drawn = false;
        s->suspended = false;
    }
    errno = saved_errno;
}

void catch_signals(TtyView::State *s)
{
    active = s;
    for (int sig : kSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0)
            continue;
        if (now.sa_flags & SA_SIGINFO ? now.sa_sigaction == on_signal : now.sa_handler == SIG_IGN)
            continue; // caught already; or ignored, so it ends nothing
        previous[sig] = now;
        struct sigaction ours = now;
        ours.sa_flags |= SA_SIGINFO;
        ours.sa_sigaction = on_signal;
        sigaction(sig, &ours, nullptr);
    }
}

void release_signals()
{
    for (int sig : kSignals) {
        struct sigaction now {};
        // Only where the program has not put a handler of its own since.
        if (sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal)
            sigaction(sig, &previous[sig], nullptr);
    }
    active = nullptr;
}

} // namespace

TtyView::TtyView(int fd) : state_(std::make_unique<State>())
{
    State &s = *state_;
    s.fd = fd;
    winsize ws{};
    int cols = 80, rows = 24;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    // The largest form that leaves a few lines for the program's output.
    constexpr int kOutputLines = 4;
    s.half_blocks = cols >= Glass::kSize && rows >= Glass::kSize / 2 + 1 + kOutputLines;
    if (!s.half_blocks && rows < Glass::kSize / 4 + 1 + kOutputLines)
        s.step = 2;
    s.lines = (s.half_blocks ? Glass::kSize / 2 : Glass::kSize / 4 / s.step) + 1;
    if (rows < s.lines + kOutputLines || cols < Glass::kSize / 2 / s.step) {
        put(fd, "sim: this terminal is too small for the live view of the panel (it needs " +
                    std::to_string(s.lines + kOutputLines) + " lines); OSTREL_SIM_VIEW=none hides it\n");
        s.finished = true;
        return;
    }
    // Clear the screen, keep the top lines for the glass and let everything
    // else scroll beneath it.
    s.region = "\x1b" "7\x1b[" + std::to_string(s.lines + 1) + ";" + std::to_string(rows) + "r\x1b" "8";
    put(fd, "\x1b[2J\x1b[" + std::to_string(s.lines + 1) + ";" + std::to_string(rows) + "r\x1b[" +
                std::to_string(s.lines + 1) + ";1H");
    catch_signals(&s);
    show(Glass{});
}

TtyView::~TtyView()
{
    finish();
}

void TtyView::show(const Glass &glass)
{
    State &s = *state_;
    if (s.finished || s.suspended || (s.drawn && glass == s.shown))
        return;
    s.shown = glass;
    s.drawn = true;
    std::string out = "\x1b" "7\x1b[1;1H";
    if (s.half_blocks) {
        for (int y = 0; y < Glass::kSize; y += 2) {
            for (int x = 0; x < Glass::kSize; x++) {
                const bool top = glass.at(x, y), bottom = glass.at(x, y + 1);
                utf8(out, top ? (bottom ? 0x2588 : 0x2580) : (bottom ? 0x2584 : ' '));
            }
            out += "\x1b[K\r\n";
        }
    } else {
        static const unsigned dot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        const int n = s.step;
        // At half size a dot is lit when any of its pixels is, so thin lines stay.
        auto lit = [&](int x, int y) {
            for (int yy = y; yy < y + n; yy++)
                for (int xx = x; xx < x + n; xx++)
                    if (glass.at(xx, yy))
                        return true;
            return false;
        };
        for (int y = 0; y < Glass::kSize; y += 4 * n) {
            for (int x = 0; x < Glass::kSize; x += 2 * n) {
                unsigned bits = 0;
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 2; dx++)
                        if (lit(x + dx * n, y + dy * n))
                            bits |= dot[dy][dx];
                utf8(out, 0x2800 + bits);
            }
            out += "\x1b[K\r\n";
        }
    }
    out += s.step == 1 ? "\x1b[2m-- simulated OLED 128 x 128 --\x1b[0m\x1b[K\x1b" "8"
                       : "\x1b[2m-- simulated OLED, half size: a taller terminal shows every pixel --\x1b[0m\x1b[K\x1b" "8";
    s.drawing = true;
    put(s.fd, out);
    s.drawing = false;
}

void TtyView::finish()
{
    State &s = *state_;
    if (s.finished)
        return;
    s.finished = true;
    if (active == &s)
        release_signals();
    if (!s.suspended)
        put(s.fd, kRestore);
}

} // namespace sim
