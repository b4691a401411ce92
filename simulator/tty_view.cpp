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
    bool fits = false;        // whether the terminal holds the glass at all
    int rows = 0, cols = 0;   // the terminal's size the layout is for
    volatile sig_atomic_t drawn = false;
    volatile sig_atomic_t finished = false;
    volatile sig_atomic_t drawing = false;
    volatile sig_atomic_t suspended = false; // given back while the program handles a signal
    volatile sig_atomic_t resized = false;   // the terminal's size changed since the layout
    std::string region;                      // sets the scroll region below the glass, cursor kept
    Glass shown;
};

namespace {

volatile sig_atomic_t view_signals = 0;

} // namespace

unsigned output_signals()
{
    return static_cast<unsigned>(view_signals);
}

namespace {

// The signals that end a program from the terminal or the system, and Ctrl-Z,
// which stops it. The view restores the terminal first and then does what the
// program asked for; a program that goes on (its handler returned, or it was
// continued after the stop) gets the view back, drawn in full.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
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
        // What the signal would have done: end the program by it, or stop it
        // (SIGTSTP), after which it goes on here once continued.
        struct sigaction ours {};
        sigaction(sig, &before, &ours);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        raise(sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        sigaction(sig, &ours, nullptr);
        view_signals = view_signals + 1; // continued: the board lets the view redraw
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

// A new size: laid out and drawn again at the next look at the glass, which
// the board gives the view at once when the program sleeps.
struct sigaction previous_winch;

void on_resize(int sig, siginfo_t *info, void *context)
{
    if (TtyView::State *s = active)
        s->resized = true;
    view_signals = view_signals + 1;
    if (previous_winch.sa_flags & SA_SIGINFO)
        previous_winch.sa_sigaction(sig, info, context);
    else if (previous_winch.sa_handler != SIG_DFL && previous_winch.sa_handler != SIG_IGN)
        previous_winch.sa_handler(sig);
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
    struct sigaction now {};
    if (sigaction(SIGWINCH, nullptr, &now) == 0 && !((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_resize)) {
        previous_winch = now;
        struct sigaction ours {};
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ours.sa_sigaction = on_resize;
        sigemptyset(&ours.sa_mask);
        sigaction(SIGWINCH, &ours, nullptr);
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
    struct sigaction now {};
    if (sigaction(SIGWINCH, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_resize)
        sigaction(SIGWINCH, &previous_winch, nullptr);
    active = nullptr;
}

} // namespace

namespace {

// The terminal's size now (80 x 24 where it does not say).
void terminal_size(int fd, int &rows, int &cols)
{
    winsize ws{};
    rows = 24;
    cols = 80;
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
}

// The largest form that fits the terminal and leaves a few lines for the
// program's output: the screen cleared, the top lines kept for the glass and
// everything else scrolling beneath it. When nothing fits, a message.
void lay_out(TtyView::State &s)
{
    terminal_size(s.fd, s.rows, s.cols);
    constexpr int kOutputLines = 4;
    s.half_blocks = s.cols >= Glass::kSize && s.rows >= Glass::kSize / 2 + 1 + kOutputLines;
    s.step = !s.half_blocks && s.rows < Glass::kSize / 4 + 1 + kOutputLines ? 2 : 1;
    s.lines = (s.half_blocks ? Glass::kSize / 2 : Glass::kSize / 4 / s.step) + 1;
    s.drawn = false;
    const bool fitted = s.fits;
    s.fits = s.rows >= s.lines + kOutputLines && s.cols >= Glass::kSize / 2 / s.step;
    if (!s.fits) {
        if (fitted)
            put(s.fd, "\x1b" "7\x1b[r\x1b[2J\x1b" "8");
        put(s.fd, "sim: this terminal is too small for the live view of the panel (it needs " +
                      std::to_string(s.lines + kOutputLines) + " lines); OSTREL_SIM_VIEW=none hides it\n");
        return;
    }
    const std::string top = std::to_string(s.lines + 1), bottom = std::to_string(s.rows);
    s.region = "\x1b" "7\x1b[" + top + ";" + bottom + "r\x1b" "8";
    put(s.fd, "\x1b[2J\x1b[" + top + ";" + bottom + "r\x1b[" + top + ";1H");
}

} // namespace

TtyView::TtyView(int fd) : state_(std::make_unique<State>())
{
    State &s = *state_;
    s.fd = fd;
    lay_out(s);
    if (!s.fits) {
        s.finished = true; // a terminal too small at the start gets no view
        return;
    }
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
    if (s.resized && !s.finished && !s.suspended) {
        s.resized = false;
        int rows = 0, cols = 0;
        terminal_size(s.fd, rows, cols);
        if (rows != s.rows || cols != s.cols)
            lay_out(s);
    }
    if (s.finished || s.suspended || !s.fits || (s.drawn && glass == s.shown))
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
    if (!s.suspended && s.fits)
        put(s.fd, kRestore);
}

} // namespace sim
