#include "tty_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sim {

namespace {

void put(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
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

} // namespace

struct TtyView::State {
    int fd;
    bool half_blocks = false; // 1 x 2 pixels a cell; else braille, 2 x 4 dots
    int step = 1;             // pixels a braille dot stands for, per side
    int lines = 0;            // terminal lines the glass takes, border included
    bool drawn = false;
    bool finished = false;
    Glass shown;
};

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
    put(fd, "\x1b[2J\x1b[" + std::to_string(s.lines + 1) + ";" + std::to_string(rows) + "r\x1b[" +
                std::to_string(s.lines + 1) + ";1H");
    show(Glass{});
}

TtyView::~TtyView()
{
    finish();
}

void TtyView::show(const Glass &glass)
{
    State &s = *state_;
    if (s.finished || (s.drawn && glass == s.shown))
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
    put(s.fd, out);
}

void TtyView::finish()
{
    State &s = *state_;
    if (s.finished)
        return;
    s.finished = true;
    // Resetting the scroll region homes the cursor; put it back where the
    // program's output stands.
    put(s.fd, "\x1b" "7\x1b[r\x1b" "8");
}

} // namespace sim
