#include "image_turn.h"

#include <bit>
#include <cstring>

namespace ostrel_panel_detail {

namespace {

constexpr int kSize = 128;
constexpr int kRowBytes = kSize / 8;
constexpr int kBytes = kSize * kRowBytes;

// All 64 bits in reverse order.
constexpr uint64_t reverse64(uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(v);
}

} // namespace

// Pixel (x, y) to (127 - x, 127 - y): the bytes in reverse order, each with
// its bits reversed. Eight bytes at a time: reversing a little-endian word's
// 64 bits is exactly that for its eight bytes.
void turn_half(const uint8_t *image, uint8_t *out)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (int k = 0; k < kBytes / 8; k++) {
            uint64_t w;
            memcpy(&w, image + 8 * k, 8);
            w = reverse64(w);
            memcpy(out + kBytes - 8 * (k + 1), &w, 8);
        }
    } else {
        for (int i = 0; i < kBytes; i++) {
            uint8_t b = image[i], r = 0;
            for (int k = 0; k < 8; k++, b = static_cast<uint8_t>(b >> 1))
                r = static_cast<uint8_t>(r << 1 | (b & 1));
            out[kBytes - 1 - i] = r;
        }
    }
}

// A quarter clockwise takes (x, y) to (127 - y, x), half a turn then to
// (y, 127 - x): out(a, b) = image(127 - b, a). Done per block of 8 x 8
// pixels: out's block (bx, by) comes from image rows 8 bx .. 8 bx + 7 at byte
// 15 - by, row s of it from bit s (counted from the right) of those bytes.
void turn_quarter_then_half(const uint8_t *image, uint8_t *out)
{
    for (int bx = 0; bx < kRowBytes; bx++) {
        for (int by = 0; by < kRowBytes; by++) {
            uint8_t in[8];
            for (int r = 0; r < 8; r++)
                in[r] = image[(8 * bx + r) * kRowBytes + (kRowBytes - 1 - by)];
            for (int s = 0; s < 8; s++) {
                unsigned row = 0;
                for (int r = 0; r < 8; r++)
                    row |= ((in[r] >> s) & 1u) << (7 - r);
                out[(8 * by + s) * kRowBytes + bx] = static_cast<uint8_t>(row);
            }
        }
    }
}

} // namespace ostrel_panel_detail
