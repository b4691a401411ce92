#include "Paint_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace paint {
namespace {

RowDrawing row_drawing = RowDrawing::Fastest;

uint16_t u16(uint32_t v)
{
    return static_cast<uint16_t>(v);
}

bool bit(const uint8_t *bits, uint32_t x)
{
    return (bits[x / 8] << (x % 8)) & 0x80;
}

// Logical columns x to x + n - 1 of a row land on memory columns from X on.
struct Run {
    uint32_t x, n;
    uint16_t X;
};

// Where a row lands when the rotation is 0 or 180: in one memory row, its
// memory columns rising with x (forward) or falling, in one run, or in two when
// Xstart + x wraps past 65535 back into the image.
struct Layout {
    uint8_t *row;
    bool forward;
    Run runs[2];
    int count;
};

// Paint_SetPixel's mapping for one row, false where it is not a row of memory
// (rotation 90 or 270) or where Paint_SetPixel stores nothing at all.
bool lay_out(uint16_t Xstart, uint16_t Ypoint, uint32_t count, Layout &l)
{
    const PAINT &p = Paint;
    if (p.Image == nullptr || (p.Rotate != ROTATE_0 && p.Rotate != ROTATE_180) || p.Mirror > MIRROR_ORIGIN ||
        (p.Scale != 2 && p.Scale != 4 && p.Scale != 16 && p.Scale != 65))
        return false;
    const bool turned = p.Rotate == ROTATE_180;
    l.forward = turned == ((p.Mirror & MIRROR_HORIZONTAL) != 0);
    const bool rows_forward = turned == ((p.Mirror & MIRROR_VERTICAL) != 0);
    l.count = 0;
    if (Ypoint >= p.Height)
        return true;
    const uint16_t Y = rows_forward ? Ypoint : u16(p.HeightMemory - Ypoint - 1u);
    if (Y >= p.HeightMemory)
        return true;
    l.row = p.Image + static_cast<size_t>(Y) * p.WidthByte;

    // A column lands in the image when it is below both the logical and the
    // stored width, in either direction.
    const uint32_t lim = std::min(p.Width, p.WidthMemory);
    const auto add = [&](uint32_t x, uint32_t Xp, uint32_t n) {
        if (n > 0)
            l.runs[l.count++] = {x, n, l.forward ? u16(Xp) : u16(p.WidthMemory - 1u - Xp)};
    };
    if (Xstart < lim)
        add(0, Xstart, std::min(count, lim - Xstart));
    const uint32_t wrap = 65536u - Xstart; // the first x whose column wraps to 0
    if (wrap < count)
        add(wrap, 0, std::min(count - wrap, lim));
    return true;
}

uint16_t column(const Layout &l, const Run &r, uint32_t k)
{
    return l.forward ? u16(r.X + k) : u16(r.X - k);
}

constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; v++)
        for (unsigned b = 0; b < 8; b++)
            if (v & (1u << b))
                t[v] = static_cast<uint8_t>(t[v] | (0x80u >> b));
    return t;
}();

// The 8 bits of `bits` from bit t on (t may lie before or after the bytes:
// those bits read as 0).
uint8_t bits_from(const uint8_t *bits, int64_t bytes, int64_t t)
{
    const int64_t i = t >> 3;
    const unsigned a = i >= 0 && i < bytes ? bits[i] : 0;
    const unsigned b = i + 1 >= 0 && i + 1 < bytes ? bits[i + 1] : 0;
    return static_cast<uint8_t>(((a << 8 | b) << (t & 7)) >> 8);
}

// Bits r.x to r.x + r.n - 1 into the one-bit memory row, a whole byte at a
// time: a 1 becomes `ones`, a 0 `zeros` (0xFF: lit, 0: dark). Forward, bit
// r.x + k lands on memory column r.X + k; backward on r.X - k, so a byte's bits
// are reversed.
template <bool Forward>
void put_bits(uint8_t *row, const Run &r, const uint8_t *bits, int64_t bytes, uint8_t ones, uint8_t zeros)
{
    const uint32_t lo = Forward ? r.X : r.X - (r.n - 1); // memory columns lo to hi
    const uint32_t hi = lo + r.n - 1;
    const uint32_t b0 = lo / 8, b1 = hi / 8;
    // The bits of memory byte B start at bit base + 8B of `bits` (Forward)
    // or base - 8B, so their offset within a byte is the same for every B.
    const int64_t base = Forward ? int64_t{r.x} - r.X : int64_t{r.x} + r.X - 7;
    const auto put = [&](uint32_t B, uint8_t v, uint8_t mask) {
        if (!Forward)
            v = kReversed[v];
        v = static_cast<uint8_t>((v & ones) | (~v & zeros));
        row[B] = static_cast<uint8_t>((row[B] & ~mask) | (v & mask));
    };
    const auto t = [&](uint32_t B) { return Forward ? base + 8 * int64_t{B} : base - 8 * int64_t{B}; };

    const auto first = static_cast<uint8_t>(0xFF >> (lo % 8));
    const auto last = static_cast<uint8_t>(0xFF << (7 - hi % 8));
    if (b0 == b1) {
        put(b0, bits_from(bits, bytes, t(b0)), first & last);
        return;
    }
    put(b0, bits_from(bits, bytes, t(b0)), first);
    // Between the edges every bit taken lies inside the run, so inside `bits`.
    const unsigned shift = static_cast<unsigned>(base & 7);
    int64_t i = t(b0 + 1) >> 3;
    for (uint32_t B = b0 + 1; B < b1; B++, i += Forward ? 1 : -1) {
        const uint8_t v = shift ? static_cast<uint8_t>(bits[i] << shift | bits[i + 1] >> (8 - shift)) : bits[i];
        put(B, v, 0xFF);
    }
    put(b1, bits_from(bits, bytes, t(b1)), last);
}

} // namespace

void set_row_drawing(RowDrawing how)
{
    row_drawing = how;
}

void draw_bits(uint16_t Xstart, uint16_t Ypoint, const uint8_t *bits, uint32_t count, uint16_t set, uint16_t clear)
{
    Layout l;
    if (row_drawing == RowDrawing::PixelByPixel || !lay_out(Xstart, Ypoint, count, l)) {
        for (uint32_t x = 0; x < count; x++)
            Paint_SetPixel(u16(Xstart + x), Ypoint, bit(bits, x) ? set : clear);
        return;
    }
    const int64_t bytes = (int64_t{count} + 7) / 8;
    const uint8_t ones = set != 0 ? 0xFF : 0x00, zeros = clear != 0 ? 0xFF : 0x00;
    for (int i = 0; i < l.count; i++) {
        const Run &r = l.runs[i];
        if (Paint.Scale != 2) {
            for (uint32_t k = 0; k < r.n; k++)
                store_pixel(l.row, column(l, r, k), bit(bits, r.x + k) ? set : clear, Paint.Scale);
        } else if (l.forward) {
            put_bits<true>(l.row, r, bits, bytes, ones, zeros);
        } else {
            put_bits<false>(l.row, r, bits, bytes, ones, zeros);
        }
    }
}

void draw_values(uint16_t Xstart, uint16_t Ypoint, const uint8_t *row, uint32_t count, Value value)
{
    Layout l;
    if (row_drawing == RowDrawing::PixelByPixel || !lay_out(Xstart, Ypoint, count, l)) {
        for (uint32_t x = 0; x < count; x++)
            Paint_SetPixel(u16(Xstart + x), Ypoint, value(row, x));
        return;
    }
    for (int i = 0; i < l.count; i++) {
        const Run &r = l.runs[i];
        for (uint32_t k = 0; k < r.n; k++)
            store_pixel(l.row, column(l, r, k), value(row, r.x + k), Paint.Scale);
    }
}

} // namespace paint
