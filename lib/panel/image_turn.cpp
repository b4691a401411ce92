#include "image_turn.h"

namespace ostrel_panel_detail {

namespace {

constexpr int kRowBytes = 16;

} // namespace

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
