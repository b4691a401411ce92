// The canvas against a reference drawn pixel by pixel from each shape's
// definition (no spans, no clipping): a table of shapes on and off every edge
// of a canvas whose row padding and guard bytes nothing may touch, in each
// colour over a patterned background.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ostrel/canvas.h"

namespace {

using i64 = int64_t;

// A w x h canvas with stride bytes a row (more than it needs, so that the
// padding bits show a stray write) and guard bytes behind it.
struct Surface {
    static constexpr int kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA7;
    int w, h, stride;
    std::vector<uint8_t> bytes;
    ostrel_canvas c;

    Surface(int width, int height, int extra_bytes = 1) : w(width), h(height), stride((width + 7) / 8 + extra_bytes)
    {
        bytes.assign(static_cast<size_t>(stride) * h + kGuard, kGuardByte);
        ostrel_canvas_init(&c, bytes.data(), w, h, stride);
    }
    // A background that differs from pixel to pixel, padding included.
    void pattern()
    {
        for (size_t i = 0; i < static_cast<size_t>(stride) * h; i++)
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    bool bit(const std::vector<uint8_t> &b, int x, int y) const { return (b[y * stride + x / 8] >> (7 - x % 8)) & 1; }
};

using Shape = std::function<bool(i64, i64)>; // is pixel (x, y) in the shape

// The line's pixels: along the major axis, the minor coordinate nearest the
// ideal line, at a tie the one farther from the start. Coordinates up to
// 2^29, so that the products stay within 64 bits.
Shape line_shape(i64 x0, i64 y0, i64 x1, i64 y1)
{
    return [=](i64 x, i64 y) {
        const i64 dx = x1 - x0, dy = y1 - y0;
        const bool steep = std::llabs(dy) > std::llabs(dx);
        const i64 a = steep ? y - y0 : x - x0, b = steep ? x - x0 : y - y0;
        const i64 da = steep ? dy : dx, db = steep ? dx : dy;
        if (da == 0)
            return a == 0 && b == 0;
        if ((a != 0 && (a < 0) != (da < 0)) || std::llabs(a) > std::llabs(da))
            return false;
        // Distance from the ideal line along b, times |da|, doubled.
        const i64 err = 2 * (b * da - a * db) * (da < 0 ? -1 : 1);
        const i64 n = std::llabs(da);
        if (err > n || err < -n)
            return false;
        if (err == n || err == -n) // a tie: the one farther from the start
            return std::llabs(b) * n > std::llabs(a * db);
        return true;
    };
}

// The rounded rectangle by each pixel's distance to the nearest corner's
// centre (circles and discs are its square case).
Shape rounded_shape(i64 x, i64 y, i64 w, i64 h, i64 r, bool filled)
{
    return [=](i64 px, i64 py) {
        if (w <= 0 || h <= 0 || px < x || py < y || px >= x + w || py >= y + h)
            return false;
        const i64 rr = std::max<i64>(0, std::min(r, (std::min(w, h) - 1) / 2));
        const i64 cx = std::clamp(px, x + rr, x + w - 1 - rr), cy = std::clamp(py, y + rr, y + h - 1 - rr);
        const i64 d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        if (d2 > rr * rr + rr)
            return false;
        if (filled)
            return true;
        const bool interior = px > x && px < x + w - 1 && py > y && py < y + h - 1;
        return !(interior && d2 <= rr * rr - rr);
    };
}

Shape circle_shape(i64 cx, i64 cy, i64 r, bool filled)
{
    if (r < 0)
        return [](i64, i64) { return false; };
    return rounded_shape(cx - r, cy - r, 2 * r + 1, 2 * r + 1, r, filled);
}

struct Case {
    std::string name;
    std::function<void(ostrel_canvas *, int colour)> draw;
    Shape shape;
};

std::vector<Case> cases(int W, int H)
{
    std::vector<Case> out;
    auto add = [&](std::string name, std::function<void(ostrel_canvas *, int)> draw, Shape shape) {
        out.push_back({std::move(name), std::move(draw), std::move(shape)});
    };
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, H - 1}, {-1, 3}, {W, 3}, {3, -1}, {3, H}, {INT_MIN, INT_MAX}}) {
        add("pixel " + std::to_string(x) + "," + std::to_string(y),
            [=](ostrel_canvas *c, int col) { ostrel_canvas_pixel(c, x, y, col); },
            [=](i64 px, i64 py) { return px == x && py == y; });
    }
    struct R {
        int x, y, w, h;
    };
    const R rects[] = {{3, 2, 10, 7},       {-4, -3, 10, 8},      {W - 5, H - 4, 10, 10}, {-5, 4, W + 10, 3},
                       {4, -5, 3, H + 10},  {0, 0, W, H},         {5, 5, 1, 1},           {5, 5, 2, 1},
                       {5, 5, 1, 6},        {5, 5, 0, 4},         {5, 5, -3, 4},          {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                       {INT_MIN + 2, 3, INT_MAX, 5}, {2, 3, INT_MAX, INT_MAX}, {-1, -1, W + 2, H + 2}, {W, 0, 5, 5}};
    for (const R &r : rects) {
        const std::string at = std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                               std::to_string(r.h);
        add("rect " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_rect(c, r.x, r.y, r.w, r.h, col); },
            rounded_shape(r.x, r.y, r.w, r.h, 0, false));
        add("fill_rect " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_fill_rect(c, r.x, r.y, r.w, r.h, col); },
            rounded_shape(r.x, r.y, r.w, r.h, 0, true));
        add("hline " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_hline(c, r.x, r.y, r.w, col); },
            rounded_shape(r.x, r.y, r.w, 1, 0, true));
        add("vline " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_vline(c, r.x, r.y, r.h, col); },
            rounded_shape(r.x, r.y, 1, r.h, 0, true));
        for (int radius : {1, 3, 100, -2}) {
            add("round_rect r" + std::to_string(radius) + " " + at,
                [=](ostrel_canvas *c, int col) { ostrel_canvas_round_rect(c, r.x, r.y, r.w, r.h, radius, col); },
                rounded_shape(r.x, r.y, r.w, r.h, radius, false));
        }
    }
    struct C {
        int x, y, r;
    };
    const C circles[] = {{10, 10, 0},      {10, 10, 1},        {10, 10, 2},         {12, 11, 9},
                         {0, 0, 6},        {W - 1, H - 1, 7},  {W / 2, H / 2, 40},  {-3, H / 2, 8},
                         {W / 2, -5, 9},   {W + 2, 5, 4},      {5, H + 6, 6},       {5, 5, -1},
                         {INT_MAX, 0, INT_MAX}, {W / 2, INT_MIN, INT_MAX}, {1 << 30, 1 << 30, INT_MAX}};
    for (const C &k : circles) {
        const std::string at = std::to_string(k.x) + "," + std::to_string(k.y) + " r" + std::to_string(k.r);
        add("circle " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_circle(c, k.x, k.y, k.r, col); },
            circle_shape(k.x, k.y, k.r, false));
        add("disc " + at, [=](ostrel_canvas *c, int col) { ostrel_canvas_disc(c, k.x, k.y, k.r, col); },
            circle_shape(k.x, k.y, k.r, true));
    }
    struct L {
        int x0, y0, x1, y1;
    };
    const L lines[] = {{0, 0, W - 1, H - 1}, {W - 1, 0, 0, H - 1}, {2, 3, 2, 3},       {1, 1, 30, 4},
                       {30, 4, 1, 1},       {3, 20, 7, 1},        {7, 1, 3, 20},       {-20, -7, W + 9, H + 3},
                       {-50, 12, W + 50, 2}, {5, -100, 9, H + 100}, {0, 0, 4, 2},      {4, 2, 0, 0},
                       {-3, -3, -1, -1},    {W, 0, W + 5, H},     {1 << 29, 5, -(1 << 29), 9},
                       {3, -(1 << 29), 20, 1 << 29}};
    for (const L &l : lines) {
        add("line " + std::to_string(l.x0) + "," + std::to_string(l.y0) + " to " + std::to_string(l.x1) + "," +
                std::to_string(l.y1),
            [=](ostrel_canvas *c, int col) { ostrel_canvas_line(c, l.x0, l.y0, l.x1, l.y1, col); },
            line_shape(l.x0, l.y0, l.x1, l.y1));
    }
    return out;
}

} // namespace

// Each shape in each colour: exactly its pixels on the canvas change (lit,
// dark, or inverted once), and nothing of the padding or the guard.
TEST(Canvas, ShapesAreTheirReferencePixelsClippedInEveryColour)
{
    constexpr int W = 37, H = 29;
    for (const Case &k : cases(W, H)) {
        SCOPED_TRACE(k.name);
        for (int colour : {OSTREL_LIT, OSTREL_DARK, OSTREL_XOR}) {
            SCOPED_TRACE(colour);
            Surface s(W, H);
            s.pattern();
            const std::vector<uint8_t> before = s.bytes;
            k.draw(&s.c, colour);
            int wrong = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < s.stride * 8; x++) {
                    const bool was = s.bit(before, x, y), in = x < W && k.shape(x, y);
                    const bool want = !in ? was : colour == OSTREL_LIT ? true : colour == OSTREL_DARK ? false : !was;
                    if (s.bit(s.bytes, x, y) != want && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << (x >= W ? " (row padding)" : "");
                }
            for (size_t i = static_cast<size_t>(s.stride) * H; i < s.bytes.size(); i++)
                ASSERT_EQ(s.bytes[i], Surface::kGuardByte) << "guard byte " << i;
        }
    }
}

// Hand-worked lines whose ends lie at the ends of int: where the minor
// coordinate steps, and that they are drawn at all.
TEST(Canvas, LinesAcrossTheWholeIntRange)
{
    struct Row {
        int x0, y0, x1, y1;
        std::function<bool(int, int)> lit;
    };
    const Row rows[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, [](int x, int y) { return x == y; }},
        {INT_MIN, 7, INT_MAX, 7, [](int, int y) { return y == 7; }},
        {5, INT_MAX, 5, INT_MIN, [](int x, int) { return x == 5; }},
        // 2^32 - 65 steps to climb one row: the half is passed at x = 32.
        {INT_MIN + 64, 5, INT_MAX, 6, [](int x, int y) { return y == (x < 32 ? 5 : 6); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.x0) + "," + std::to_string(r.y0));
        Surface s(64, 64);
        std::fill(s.bytes.begin(), s.bytes.end() - Surface::kGuard, 0);
        ostrel_canvas_line(&s.c, r.x0, r.y0, r.x1, r.y1, OSTREL_LIT);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                ASSERT_EQ(ostrel_canvas_get(&s.c, x, y), r.lit(x, y) ? 1 : 0) << x << "," << y;
    }
}

// Every pixel of a line or circle lies within half a pixel of the ideal
// shape, and the circle is closed (each pixel has a neighbour on it on
// either side, so no gap opens between rows).
TEST(Canvas, CirclesLieWithinHalfAPixelAndAreClosed)
{
    for (int r = 0; r <= 60; r++) {
        SCOPED_TRACE(r);
        Surface s(128, 128);
        std::fill(s.bytes.begin(), s.bytes.end() - Surface::kGuard, 0);
        ostrel_canvas_circle(&s.c, 63, 63, r, OSTREL_LIT);
        int count = 0;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++) {
                if (!ostrel_canvas_get(&s.c, x, y))
                    continue;
                count++;
                const double d = std::hypot(x - 63, y - 63);
                ASSERT_LE(std::abs(d - r), 0.5 + 1e-9) << x << "," << y;
                int neighbours = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        neighbours += (dx || dy) && ostrel_canvas_get(&s.c, x + dx, y + dy);
                if (r > 0) {
                    ASSERT_GE(neighbours, 2) << x << "," << y;
                }
            }
        ASSERT_GT(count, 0);
    }
}

// A one-bit bitmap at every alignment and clipped at each edge: its 1 bits in
// colour, its 0 bits dark or left alone, the padding bits past its width never
// drawn, and no byte beyond its w x h read (the buffer ends right after the
// last row's bytes, for the sanitizers and valgrind to see).
TEST(Canvas, BlitDrawsTheBitmapAtEveryAlignment)
{
    // An 11 x 5 bitmap, stride 3: each row's spare byte is all ones, and so
    // are some padding bits, which would show if drawn.
    const int bw = 11, bh = 5, bstride = 3;
    std::vector<uint8_t> bits((bh - 1) * bstride + 2);
    for (size_t i = 0; i < bits.size(); i++)
        bits[i] = static_cast<uint8_t>(i % 3 == 2 ? 0xFF : i * 73 + 5);
    auto src = [&](int x, int y) { return (bits[y * bstride + x / 8] >> (7 - x % 8)) & 1; };
    constexpr int W = 30, H = 12;
    for (int x = -12; x <= W + 1; x++)
        for (int y : {-6, -2, 0, 3, H - 2, H}) {
            for (int colour : {OSTREL_LIT, OSTREL_DARK, OSTREL_XOR})
                for (int transparent : {0, 1}) {
                    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " colour " + std::to_string(colour) +
                                 (transparent ? " transparent" : ""));
                    Surface s(W, H);
                    s.pattern();
                    const std::vector<uint8_t> before = s.bytes;
                    ostrel_canvas_blit(&s.c, x, y, bits.data(), bw, bh, bstride, colour, transparent);
                    for (int py = 0; py < H; py++)
                        for (int px = 0; px < s.stride * 8; px++) {
                            const bool was = s.bit(before, px, py);
                            bool want = was;
                            if (px < W && px >= x && px < x + bw && py >= y && py < y + bh) {
                                if (src(px - x, py - y))
                                    want = colour == OSTREL_LIT ? true : colour == OSTREL_DARK ? false : !was;
                                else if (!transparent)
                                    want = false;
                            }
                            ASSERT_EQ(s.bit(s.bytes, px, py), want) << px << "," << py;
                        }
                }
        }
}

// What callers may get wrong: no buffer, sizes that do not fit the stride,
// colours that are none, a bitmap whose stride is too small. Nothing is drawn
// and nothing outside is read.
TEST(Canvas, BadArgumentsDrawNothing)
{
    ostrel_canvas c;
    uint8_t buf[8] = {};
    ostrel_canvas_init(&c, buf, 17, 2, 2); // 17 pixels need 3 bytes
    EXPECT_EQ(c.width, 0);
    ostrel_canvas_fill_rect(&c, 0, 0, 8, 2, OSTREL_LIT);
    ostrel_canvas_init(&c, nullptr, 8, 8, 1);
    ostrel_canvas_clear(&c, OSTREL_LIT);
    EXPECT_EQ(ostrel_canvas_get(&c, 0, 0), 0);
    ostrel_canvas_clear(nullptr, OSTREL_LIT);
    ostrel_canvas_init(&c, buf, 16, 4, 2);
    ostrel_canvas_clear(&c, 3);
    ostrel_canvas_line(&c, 0, 0, 5, 3, -1);
    const uint8_t one[2] = {0xFF, 0xFF};
    ostrel_canvas_blit(&c, 0, 0, one, 9, 1, 1, OSTREL_LIT, 0);
    ostrel_canvas_blit(&c, 0, 0, nullptr, 8, 1, 1, OSTREL_LIT, 0);
    for (uint8_t b : buf)
        EXPECT_EQ(b, 0);
    ostrel_canvas_clear(&c, OSTREL_LIT);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(buf[i], 0xFF);
    EXPECT_EQ(ostrel_canvas_get(&c, 16, 0), 0);
    EXPECT_EQ(ostrel_canvas_get(&c, -1, 0), 0);
}
