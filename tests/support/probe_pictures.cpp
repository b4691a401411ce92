/*
 * Draws a picture through the paint library and builds the glass expected of it, both from the
 * same pixel rule, so the two cannot drift apart.
 */
#include "probe_pictures.h"

#include <cstddef>

#include "GUI_Paint.h"

namespace {

bool lit(int n, int x, int y)
{
    // Picture 1 is diagonals five pixels apart; any other n gives a checkerboard of 8-pixel
    // squares, lit at the top left.
    return n == 1 ? (x + y) % 5 == 0 : (x / 8 + y / 8) % 2 == 0;
}

} // namespace

void probe_picture(int n, uint8_t *image)
{
    Paint_NewImage(image, 128, 128, ROTATE_180, BLACK);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), lit(n, x, y) ? WHITE : BLACK);
}

sim::Glass probe_glass(int n)
{
    sim::Glass g;
    g.contrast = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            g.lit[static_cast<size_t>(y * 128 + x)] = lit(n, x, y);
    return g;
}
