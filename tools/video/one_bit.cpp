/*
 * Packs a grey picture into bits in one pass from the top left, either by plain comparison or by
 * handing each pixel's rounding error to neighbours not yet visited.
 */
#include "one_bit.h"

#include <vector>

namespace video {

Frame to_one_bit(const uint8_t *grey, int threshold)
{
    Frame f{};
    // Ints, because spread errors can push a level below 0 or above 255.
    std::vector<int> level(grey, grey + kGreyBytes);
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            const int old = level[static_cast<size_t>(y * kSide + x)];
            const bool lit = threshold >= 0 ? old > threshold : old >= 128;
            if (lit)
                f[static_cast<size_t>(y * (kSide / 8) + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            if (threshold >= 0)
                continue;
            const int err = old - (lit ? 255 : 0);
            // A level of 100 stays dark with err 100: 43 goes right, then 18, 31 and 6 to the row
            // below.
            auto spread = [&](int dx, int dy, int w) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < kSide && ny < kSide)
                    level[static_cast<size_t>(ny * kSide + nx)] += err * w / 16;
            };
            spread(1, 0, 7);
            spread(-1, 1, 3);
            spread(0, 1, 5);
            spread(1, 1, 1);
        }
    return f;
}

} // namespace video
