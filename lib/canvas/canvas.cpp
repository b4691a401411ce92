// The canvas. Every shape is reduced to horizontal spans (rectangles, round
// rectangles, circles, discs) or single pixels (lines), each clipped before a
// byte is touched; coordinates are carried in 64 bits so that no int input
// can overflow, and only the rows and columns on the canvas are visited.
#include "ostrel/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using i64 = int64_t;

bool usable(const ostrel_canvas *c, int colour)
{
    return c != nullptr && c->buffer != nullptr && colour >= OSTREL_DARK && colour <= OSTREL_XOR;
}

// Applies colour to the pixels of one byte selected by mask, where bits holds
// the pixels to draw in colour and the rest of mask goes dark (opaque) or
// stays (transparent).
inline void apply(uint8_t &d, uint8_t mask, uint8_t bits, int colour, bool transparent)
{
    const uint8_t ink = bits & mask;
    const uint8_t clear = transparent ? 0 : static_cast<uint8_t>(mask & ~bits);
    switch (colour) {
    case OSTREL_LIT: d = static_cast<uint8_t>((d & ~clear) | ink); break;
    case OSTREL_DARK: d = static_cast<uint8_t>(d & ~(ink | clear)); break;
    default: d = static_cast<uint8_t>((d ^ ink) & ~clear); break;
    }
}

inline uint8_t *row(const ostrel_canvas *c, i64 y)
{
    return c->buffer + y * c->stride;
}

// Columns [x0, x1) of row y, clipped.
void span(ostrel_canvas *c, i64 y, i64 x0, i64 x1, int colour)
{
    if (y < 0 || y >= c->height)
        return;
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, c->width);
    if (x0 >= x1)
        return;
    uint8_t *r = row(c, y);
    const i64 b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    const uint8_t first = static_cast<uint8_t>(0xFF >> (x0 & 7));
    const uint8_t last = static_cast<uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
    if (b0 == b1) {
        apply(r[b0], first & last, 0xFF, colour, true);
        return;
    }
    apply(r[b0], first, 0xFF, colour, true);
    if (colour == OSTREL_XOR) {
        for (i64 b = b0 + 1; b < b1; b++)
            r[b] = static_cast<uint8_t>(~r[b]);
    } else if (b1 > b0 + 1) {
        std::memset(r + b0 + 1, colour == OSTREL_LIT ? 0xFF : 0x00, static_cast<size_t>(b1 - b0 - 1));
    }
    apply(r[b1], last, 0xFF, colour, true);
}

void dot(ostrel_canvas *c, i64 x, i64 y, int colour)
{
    if (x < 0 || y < 0 || x >= c->width || y >= c->height)
        return;
    apply(row(c, y)[x >> 3], static_cast<uint8_t>(0x80 >> (x & 7)), 0xFF, colour, true);
}

i64 isqrt(i64 n)
{
    i64 s = static_cast<i64>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s * s > n)
        s--;
    while ((s + 1) * (s + 1) <= n)
        s++;
    return s;
}

// A w x h rectangle at (x, y) whose corners are quarters of a disc of radius
// r, filled or as its outline. The outline of each row is the filled row less
// the inner row (a disc's row of radius r - 1/2), so no pixel comes twice.
// Circles and discs are the square case, 2r + 1 across.
void rounded(ostrel_canvas *c, i64 x, i64 y, i64 w, i64 h, i64 r, bool filled, int colour)
{
    if (w <= 0 || h <= 0)
        return;
    r = std::clamp<i64>(r, 0, (std::min(w, h) - 1) / 2);
    const i64 k0 = std::max<i64>(0, -y), k1 = std::min<i64>(h, c->height - y);
    for (i64 k = k0; k < k1; k++) {
        const i64 dy = std::max({i64{0}, r - k, k - (h - 1 - r)});
        const i64 out = isqrt(r * r + r - dy * dy);
        const i64 lo = x + r - out, hi = x + w - 1 - r + out;
        const i64 t = r * r - r - dy * dy;
        if (filled || k == 0 || k == h - 1 || t < 0) {
            span(c, y + k, lo, hi + 1, colour);
            continue;
        }
        const i64 in = r == 0 ? -1 : isqrt(t);
        const i64 ilo = x + r - in, ihi = x + w - 1 - r + in;
        if (ilo > ihi) {
            span(c, y + k, lo, hi + 1, colour);
            continue;
        }
        span(c, y + k, lo, ilo, colour);
        span(c, y + k, ihi + 1, hi + 1, colour);
    }
}

// Step i of a line of n steps along its major axis moves round(i * m / n)
// along the minor one, halves rounded up. i and m are at most n < 2^33, so
// the product is split to stay within 64 bits unsigned.
inline i64 minor_offset(i64 i, i64 m, i64 n)
{
    if (n == 0)
        return 0;
    const uint64_t p = static_cast<uint64_t>(i) * static_cast<uint64_t>(m);
    const uint64_t q = p / static_cast<uint64_t>(n), rem = p % static_cast<uint64_t>(n);
    return static_cast<i64>(q + (2 * rem >= static_cast<uint64_t>(n) ? 1 : 0));
}

// A transparent bitmap wholly on the canvas, as text draws its glyphs: a
// source byte at a time, shifted across the two canvas bytes it spans, the
// padding bits past w masked off.
template <int Colour>
void blit_inside(ostrel_canvas *c, i64 x, i64 y, const uint8_t *bits, int w, int h, int stride)
{
    const int row_bytes = (w + 7) / 8;
    const uint8_t last_mask = static_cast<uint8_t>(w % 8 == 0 ? 0xFF : 0xFF << (8 - w % 8));
    const int sh = static_cast<int>(x & 7);
    for (int r = 0; r < h; r++) {
        const uint8_t *src = bits + static_cast<i64>(r) * stride;
        uint8_t *dst = row(c, y + r) + (x >> 3);
        for (int j = 0; j < row_bytes; j++) {
            const uint8_t v = static_cast<uint8_t>(j == row_bytes - 1 ? src[j] & last_mask : src[j]);
            if (v == 0)
                continue;
            const uint8_t hi = static_cast<uint8_t>(v >> sh), lo = static_cast<uint8_t>(sh ? v << (8 - sh) : 0);
            // lo holds pixels of this bitmap only, so it is never past the
            // canvas's last column when it is not zero.
            if (Colour == OSTREL_LIT) {
                dst[j] |= hi;
                if (lo)
                    dst[j + 1] |= lo;
            } else if (Colour == OSTREL_DARK) {
                dst[j] &= static_cast<uint8_t>(~hi);
                if (lo)
                    dst[j + 1] &= static_cast<uint8_t>(~lo);
            } else {
                dst[j] ^= hi;
                if (lo)
                    dst[j + 1] ^= lo;
            }
        }
    }
}

} // namespace

extern "C" {

void ostrel_canvas_init(ostrel_canvas *canvas, uint8_t *buffer, int width, int height, int stride)
{
    if (canvas == nullptr)
        return;
    if (buffer == nullptr || width < 0 || height < 0 || stride < 0 ||
        static_cast<i64>(stride) * 8 < static_cast<i64>(width)) {
        *canvas = {nullptr, 0, 0, 0};
        return;
    }
    *canvas = {buffer, width, height, stride};
}

void ostrel_canvas_clear(ostrel_canvas *canvas, int colour)
{
    if (!usable(canvas, colour))
        return;
    for (int y = 0; y < canvas->height; y++)
        span(canvas, y, 0, canvas->width, colour);
}

void ostrel_canvas_pixel(ostrel_canvas *canvas, int x, int y, int colour)
{
    if (usable(canvas, colour))
        dot(canvas, x, y, colour);
}

int ostrel_canvas_get(const ostrel_canvas *canvas, int x, int y)
{
    if (canvas == nullptr || canvas->buffer == nullptr || x < 0 || y < 0 || x >= canvas->width ||
        y >= canvas->height)
        return 0;
    return (row(canvas, y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void ostrel_canvas_hline(ostrel_canvas *canvas, int x, int y, int w, int colour)
{
    if (usable(canvas, colour) && w > 0)
        span(canvas, y, x, static_cast<i64>(x) + w, colour);
}

void ostrel_canvas_vline(ostrel_canvas *canvas, int x, int y, int h, int colour)
{
    if (!usable(canvas, colour) || h <= 0 || x < 0 || x >= canvas->width)
        return;
    const i64 y0 = std::max<i64>(y, 0), y1 = std::min<i64>(static_cast<i64>(y) + h, canvas->height);
    for (i64 yy = y0; yy < y1; yy++)
        dot(canvas, x, yy, colour);
}

void ostrel_canvas_line(ostrel_canvas *canvas, int x0, int y0, int x1, int y1, int colour)
{
    if (!usable(canvas, colour))
        return;
    // Walked along the major axis a, one pixel a step; b is the minor axis.
    const i64 dx = static_cast<i64>(x1) - x0, dy = static_cast<i64>(y1) - y0;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    const i64 a0 = steep ? y0 : x0, b0 = steep ? x0 : y0;
    const i64 da = steep ? dy : dx, db = steep ? dx : dy;
    const i64 extent_a = steep ? canvas->height : canvas->width, extent_b = steep ? canvas->width : canvas->height;
    const i64 n = std::llabs(da), m = std::llabs(db);
    const i64 sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;

    // Steps whose a lies on the canvas...
    i64 ilo = sa > 0 ? -a0 : a0 - extent_a + 1, ihi = sa > 0 ? extent_a - 1 - a0 : a0;
    ilo = std::max<i64>(ilo, 0);
    ihi = std::min(ihi, n);
    // ...and whose b does: the offset along b only grows with i.
    const i64 off_lo = sb > 0 ? -b0 : b0 - extent_b + 1, off_hi = sb > 0 ? extent_b - 1 - b0 : b0;
    i64 lo = ilo, hi = ihi + 1; // first step with offset >= off_lo
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if (minor_offset(mid, m, n) >= off_lo)
            hi = mid;
        else
            lo = mid + 1;
    }
    const i64 first = lo;
    lo = ilo - 1, hi = ihi; // last step with offset <= off_hi
    while (lo < hi) {
        const i64 mid = hi - (hi - lo) / 2;
        if (minor_offset(mid, m, n) <= off_hi)
            lo = mid;
        else
            hi = mid - 1;
    }
    const i64 last = lo;
    for (i64 i = first; i <= last; i++) {
        const i64 a = a0 + sa * i, b = b0 + sb * minor_offset(i, m, n);
        if (steep)
            dot(canvas, b, a, colour);
        else
            dot(canvas, a, b, colour);
    }
}

void ostrel_canvas_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int colour)
{
    if (usable(canvas, colour))
        rounded(canvas, x, y, w, h, 0, false, colour);
}

void ostrel_canvas_fill_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int colour)
{
    if (usable(canvas, colour))
        rounded(canvas, x, y, w, h, 0, true, colour);
}

void ostrel_canvas_round_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int r, int colour)
{
    if (usable(canvas, colour))
        rounded(canvas, x, y, w, h, r, false, colour);
}

void ostrel_canvas_circle(ostrel_canvas *canvas, int cx, int cy, int r, int colour)
{
    if (usable(canvas, colour) && r >= 0)
        rounded(canvas, static_cast<i64>(cx) - r, static_cast<i64>(cy) - r, 2 * static_cast<i64>(r) + 1,
                2 * static_cast<i64>(r) + 1, r, false, colour);
}

void ostrel_canvas_disc(ostrel_canvas *canvas, int cx, int cy, int r, int colour)
{
    if (usable(canvas, colour) && r >= 0)
        rounded(canvas, static_cast<i64>(cx) - r, static_cast<i64>(cy) - r, 2 * static_cast<i64>(r) + 1,
                2 * static_cast<i64>(r) + 1, r, true, colour);
}

void ostrel_canvas_blit(ostrel_canvas *canvas, int x, int y, const uint8_t *bits, int w, int h, int stride,
                        int colour, int transparent)
{
    if (!usable(canvas, colour) || bits == nullptr || w <= 0 || h <= 0 ||
        static_cast<i64>(stride) * 8 < static_cast<i64>(w))
        return;
    if (transparent && x >= 0 && y >= 0 && static_cast<i64>(x) + w <= canvas->width &&
        static_cast<i64>(y) + h <= canvas->height) {
        if (colour == OSTREL_LIT)
            blit_inside<OSTREL_LIT>(canvas, x, y, bits, w, h, stride);
        else if (colour == OSTREL_DARK)
            blit_inside<OSTREL_DARK>(canvas, x, y, bits, w, h, stride);
        else
            blit_inside<OSTREL_XOR>(canvas, x, y, bits, w, h, stride);
        return;
    }
    const i64 row_bytes = (static_cast<i64>(w) + 7) / 8;
    const i64 xa = std::max<i64>(x, 0), xb = std::min<i64>(static_cast<i64>(x) + w, canvas->width);
    const i64 ya = std::max<i64>(y, 0), yb = std::min<i64>(static_cast<i64>(y) + h, canvas->height);
    if (xa >= xb)
        return;
    for (i64 yy = ya; yy < yb; yy++) {
        const uint8_t *src = bits + (yy - y) * static_cast<i64>(stride);
        uint8_t *dst = row(canvas, yy);
        for (i64 b = xa >> 3; b <= (xb - 1) >> 3; b++) {
            // The source pixels under this canvas byte: source column s
            // is canvas column 8b; bytes past the row are never read.
            const i64 s = b * 8 - x;
            uint8_t v;
            if (s < 0) {
                v = static_cast<uint8_t>(src[0] >> -s);
            } else {
                const i64 i = s >> 3, sh = s & 7;
                v = static_cast<uint8_t>(src[i] << sh);
                if (sh != 0 && i + 1 < row_bytes)
                    v = static_cast<uint8_t>(v | src[i + 1] >> (8 - sh));
            }
            const i64 c0 = std::max(xa, b * 8), c1 = std::min(xb, b * 8 + 8);
            const uint8_t mask = static_cast<uint8_t>((0xFF >> (c0 & 7)) & (0xFF << (7 - ((c1 - 1) & 7))));
            apply(dst[b], mask, v, colour, transparent != 0);
        }
    }
}

void ostrel_canvas_invert(ostrel_canvas *canvas, int x, int y, int w, int h)
{
    ostrel_canvas_fill_rect(canvas, x, y, w, h, OSTREL_XOR);
}

} // extern "C"
