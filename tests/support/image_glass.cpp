/*
 * Turns a packed frame image into a glass by looking up, for each screen pixel, the image bit that
 * lands there.
 */
#include "image_glass.h"

#include <cstddef>

sim::Glass glass_of_image(const uint8_t *image)
{
    sim::Glass g;
    g.contrast = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            // Screen (0, 0) reads image pixel (127, 127): byte 127 * 16 + 15 = 2047, bit 0.
            const int mx = 127 - x, my = 127 - y;
            g.lit[static_cast<size_t>(y * 128 + x)] = (image[my * 16 + mx / 8] >> (7 - mx % 8)) & 1;
        }
    return g;
}
