#include "Paint_rows.h"

#include "bit_reverse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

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

using bitorder::kReversed;

// The 8 bits of `bits` from bit t on (t may lie before or after the bytes:
// those bits read as 0).
uint8_t bits_from(const uint8_t *bits, int64_t bytes, int64_t t)
{
    const int64_t i = t >> 3;
    const unsigned a = i >= 0 && i < bytes ? bits[i] : 0;
    const unsigned b = i + 1 >= 0 && i + 1 < bytes ? bits[i + 1] : 0;
    return static_cast<uint8_t>(((a << 8 | b) << (t & 7)) >> 8);
}

// What the bits become in a one-bit image: a byte flipped (0xFF where a set
// bit draws dark) or, where both colours are alike, one value for every bit.
struct Ink {
    uint8_t flip;
    bool alike;
    uint8_t fill;
    uint8_t operator()(uint8_t v) const { return alike ? fill : static_cast<uint8_t>(v ^ flip); }
};

// Bits r.x to r.x + r.n - 1 into the one-bit memory row, a whole byte at a
// time. Forward, bit r.x + k lands on memory column r.X + k; backward on
// r.X - k, so that a byte's bits are reversed.
template <bool Forward>
void put_bits(uint8_t *row, const Rows::Run &r, const uint8_t *bits, int64_t bytes, Ink ink)
{
    const uint32_t lo = Forward ? r.X : r.X - (r.n - 1); // memory columns lo to hi
    const uint32_t hi = lo + r.n - 1;
    // The bits of memory byte B start at bit base + 8B of `bits` (Forward)
    // or base - 8B, so their offset within a byte is the same for every B.
    const int64_t base = Forward ? int64_t{r.x} - r.X : int64_t{r.x} + r.X - 7;
    const auto start = [&](uint32_t B) { return Forward ? base + 8 * int64_t{B} : base - 8 * int64_t{B}; };
    const auto part = [&](uint32_t B, uint8_t mask) {
        uint8_t v = bits_from(bits, bytes, start(B));
        if (!Forward)
            v = kReversed[v];
        row[B] = static_cast<uint8_t>((row[B] & ~mask) | (ink(v) & mask));
    };

    // Bytes wholly inside the run, and the parts of the bytes at its ends.
    uint32_t first = lo / 8, last = hi / 8;
    const auto head = static_cast<uint8_t>(0xFF >> (lo % 8));
    const auto tail = static_cast<uint8_t>(0xFF << (7 - hi % 8));
    if (first == last && (head & tail) != 0xFF) {
        part(first, head & tail);
        return;
    }
    if (head != 0xFF)
        part(first++, head);
    if (tail != 0xFF)
        part(last--, tail);
    if (first > last)
        return;
    // Every bit these take lies inside the run, so inside `bits`.
    const int64_t whole = int64_t{last} - first + 1;
    uint8_t *out = row + first;
    if (ink.alike) {
        std::memset(out, ink.fill, static_cast<size_t>(whole));
        return;
    }
    const uint8_t *in = bits + (start(first) >> 3); // the first byte taken; later ones follow or precede it
    const unsigned shift = static_cast<unsigned>(base & 7);
    if (shift == 0) {
        int64_t k = 0;
        // Backward, eight bytes a step: out[k] to out[k + 7] from in[-k] down
        // to in[-k - 7]. (Forward the compiler finds such steps itself.)
        if constexpr (!Forward && std::endian::native == std::endian::little) {
            const uint64_t flip = ink.flip * 0x0101010101010101u;
            for (; k + 8 <= whole; k += 8) {
                uint64_t v;
                std::memcpy(&v, in - k - 7, 8);
                v = bitorder::reverse_word(v) ^ flip;
                std::memcpy(out + k, &v, 8);
            }
        }
        for (; k < whole; k++)
            out[k] = static_cast<uint8_t>((Forward ? in[k] : kReversed[in[-k]]) ^ ink.flip);
    } else {
        for (int64_t k = 0; k < whole; k++) {
            const int64_t i = Forward ? k : -k;
            const auto v = static_cast<uint8_t>(in[i] << shift | in[i + 1] >> (8 - shift));
            out[k] = static_cast<uint8_t>((Forward ? v : kReversed[v]) ^ ink.flip);
        }
    }
}

} // namespace

void set_row_drawing(RowDrawing how)
{
    row_drawing = how;
}

Rows::Rows(uint16_t Xstart, uint32_t count) : Xstart_(Xstart), count_(count)
{
    const PAINT &p = Paint;
    straight_ = row_drawing == RowDrawing::Fastest && p.Image != nullptr &&
                (p.Rotate == ROTATE_0 || p.Rotate == ROTATE_180) && p.Mirror <= MIRROR_ORIGIN &&
                (p.Scale == 2 || p.Scale == 4 || p.Scale == 16 || p.Scale == 65);
    if (!straight_)
        return;
    const bool turned = p.Rotate == ROTATE_180;
    forward_ = turned == ((p.Mirror & MIRROR_HORIZONTAL) != 0);
    rows_forward_ = turned == ((p.Mirror & MIRROR_VERTICAL) != 0);

    // A column lands in the image when it is below both the logical and the
    // stored width, in either direction.
    const uint32_t lim = std::min(p.Width, p.WidthMemory);
    const auto add = [&](uint32_t x, uint32_t Xp, uint32_t n) {
        if (n > 0)
            runs_[run_count_++] = {x, n, forward_ ? u16(Xp) : u16(p.WidthMemory - 1u - Xp)};
    };
    if (Xstart < lim)
        add(0, Xstart, std::min(count, lim - Xstart));
    const uint32_t wrap = 65536u - Xstart; // the first x whose column wraps to 0
    if (wrap < count)
        add(wrap, 0, std::min(count - wrap, lim));
}

uint8_t *Rows::memory_row(uint16_t Ypoint) const
{
    const PAINT &p = Paint;
    if (Ypoint >= p.Height)
        return nullptr;
    const uint16_t Y = rows_forward_ ? Ypoint : u16(p.HeightMemory - Ypoint - 1u);
    return Y < p.HeightMemory ? p.Image + static_cast<size_t>(Y) * p.WidthByte : nullptr;
}

void Rows::draw_bits(uint16_t Ypoint, const uint8_t *bits, uint16_t set, uint16_t clear) const
{
    if (!straight_) {
        for (uint32_t x = 0; x < count_; x++)
            Paint_SetPixel(u16(Xstart_ + x), Ypoint, bit(bits, x) ? set : clear);
        return;
    }
    uint8_t *row = memory_row(Ypoint);
    if (row == nullptr)
        return;
    const int64_t bytes = (int64_t{count_} + 7) / 8;
    const bool lit_set = set != 0, lit_clear = clear != 0;
    const Ink ink = {static_cast<uint8_t>(lit_set ? 0x00 : 0xFF), lit_set == lit_clear,
                     static_cast<uint8_t>(lit_set ? 0xFF : 0x00)};
    for (int i = 0; i < run_count_; i++) {
        const Run &r = runs_[i];
        if (Paint.Scale != 2) {
            for (uint32_t k = 0; k < r.n; k++)
                store_pixel(row, column(r, k), bit(bits, r.x + k) ? set : clear, Paint.Scale);
        } else if (forward_) {
            put_bits<true>(row, r, bits, bytes, ink);
        } else {
            put_bits<false>(row, r, bits, bytes, ink);
        }
    }
}

void Rows::draw_values(uint16_t Ypoint, const uint8_t *values, Value value) const
{
    if (!straight_) {
        for (uint32_t x = 0; x < count_; x++)
            Paint_SetPixel(u16(Xstart_ + x), Ypoint, value(values, x));
        return;
    }
    uint8_t *row = memory_row(Ypoint);
    if (row == nullptr)
        return;
    for (int i = 0; i < run_count_; i++) {
        const Run &r = runs_[i];
        for (uint32_t k = 0; k < r.n; k++)
            store_pixel(row, column(r, k), value(values, r.x + k), Paint.Scale);
    }
}

} // namespace paint
