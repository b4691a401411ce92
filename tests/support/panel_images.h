// Images of the panel API (16 bytes a row from the top, most significant bit
// leftmost) and the glass they should give, worked out pixel by pixel from
// the documented mapping, not by the library's code.
#pragma once

#include <array>
#include <cstdint>

#include "glass.h"

using PanelImage = std::array<uint8_t, 2048>;

// Pseudo-random pixels: every row, column and corner tells where it went.
inline PanelImage random_image(uint32_t seed)
{
    PanelImage im{};
    for (uint8_t &b : im) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return im;
}

inline bool image_at(const PanelImage &im, int x, int y)
{
    return (im[static_cast<size_t>(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
}

// Where image pixel (x, y) lands on the glass: turned clockwise by rotate,
// then mirrored (flip_x left to right, flip_y top to bottom).
inline void glass_place(int rotate, bool flip_x, bool flip_y, int x, int y, int &gx, int &gy)
{
    switch (rotate) {
    case 90: gx = 127 - y, gy = x; break;
    case 180: gx = 127 - x, gy = 127 - y; break;
    case 270: gx = y, gy = 127 - x; break;
    default: gx = x, gy = y; break;
    }
    if (flip_x)
        gx = 127 - gx;
    if (flip_y)
        gy = 127 - gy;
}

inline sim::Glass expected_glass(const PanelImage &im, int rotate = 0, bool flip_x = false, bool flip_y = false,
                                 bool invert = false)
{
    sim::Glass g;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            int gx, gy;
            glass_place(rotate, flip_x, flip_y, x, y, gx, gy);
            g.lit[static_cast<size_t>(gy * 128 + gx)] = image_at(im, x, y) != invert ? 1 : 0;
        }
    return g;
}

inline bool lit_equal(const sim::Glass &a, const sim::Glass &b)
{
    return a.lit == b.lit;
}
