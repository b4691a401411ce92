// Kinds of animation that stress the delta differently, drawn straight into
// frame images as the classic driver takes them (128 rows of 16 bytes, most
// significant bit leftmost): sparse random flips, a moving block, text
// changing in place, a row-wise bar, a marquee, a full invert. Frame n of
// each is the same every time (n from 1).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace animation_kinds {

using Image = std::array<uint8_t, 2048>;

inline void set_pixel(Image &image, int x, int y, bool on)
{
    uint8_t &b = image[static_cast<size_t>(y * 16 + x / 8)];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = static_cast<uint8_t>(on ? b | bit : b & ~bit);
}

inline void fill(Image &image, int x0, int y0, int w, int h)
{
    for (int y = std::max(0, y0); y < std::min(128, y0 + h); y++)
        for (int x = std::max(0, x0); x < std::min(128, x0 + w); x++)
            set_pixel(image, x, y, true);
}

// Something like text: a stripe of glyph-sized blobs that differ by their
// character codes.
inline void text(Image &image, int x0, int y0, uint32_t seed)
{
    for (int ch = 0; ch < 16; ch++) {
        uint32_t v = seed * 2654435761u + static_cast<uint32_t>(ch) * 40503u;
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 5; col++, v = v * 1103515245u + 12345u)
                if ((v >> 16) & 1)
                    set_pixel(image, (x0 + ch * 6 + col) & 127, y0 + row, true);
    }
}

using Kind = void (*)(int n, Image &image);

struct AnimationKind {
    const char *name;
    Kind frame;
};

inline const AnimationKind kKinds[] = {
    {"sparse random flips",
     [](int n, Image &image) {
         // Four pixels flipped a frame, on a picture that keeps them.
         image.fill(0);
         for (int f = 1; f <= n; f++) {
             uint32_t v = static_cast<uint32_t>(f) * 2654435761u;
             for (int k = 0; k < 4; k++, v = v * 1103515245u + 12345u)
                 image[(v >> 8) % 2048] ^= static_cast<uint8_t>(1u << ((v >> 4) % 8));
         }
     }},
    {"moving block",
     [](int n, Image &image) {
         image.fill(0);
         fill(image, (n * 3) % 112, 20 + (n * 2) % 80, 16, 24);
     }},
    {"text changing in place",
     [](int n, Image &image) {
         image.fill(0);
         text(image, 8, 30, static_cast<uint32_t>(n / 3));
         text(image, 8, 60, 7);
     }},
    {"row-wise bar",
     [](int n, Image &image) {
         image.fill(0);
         const int t = n % 200, y = t < 100 ? t + 10 : 210 - t;
         fill(image, 0, y, 128, 4);
     }},
    {"marquee",
     [](int n, Image &image) {
         image.fill(0);
         text(image, 128 - (n * 2) % 128, 56, 3);
     }},
    {"full invert",
     [](int n, Image &image) {
         image.fill(0);
         text(image, 8, 40, 5);
         fill(image, 20, 70, 60, 30);
         if (n % 2)
             for (uint8_t &b : image)
                 b = static_cast<uint8_t>(~b);
     }},
};

inline const AnimationKind *kind_named(const char *name)
{
    for (const AnimationKind &k : kKinds)
        if (std::strcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

} // namespace animation_kinds
