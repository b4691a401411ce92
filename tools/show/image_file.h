// Pictures for the panel: PNG, JPEG, GIF (the first frame) and BMP files
// read as grey, scaled to fit 128 x 128 and dithered to one bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "one_bit.h"

namespace show {

// A grey picture: rows from the top, a byte a pixel, 0 black to 255 white.
// Transparent parts are black, as the dark panel shows them.
struct Grey {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The most pixels a picture may have (4096 x 4096): more is refused rather
// than held in memory. A JPEG is decoded at a fraction of its size where
// that still covers the panel, so a larger photo is taken.
constexpr uint64_t kMaxPixels = 4096 * 4096;

// Reads the file by its first bytes, whatever its name. "" when read, else
// why not (the file's name is not in it).
std::string read_picture(const std::string &path, Grey &out);

// Scaled to the largest size that fits 128 x 128 with the aspect kept (up
// or down, each panel pixel the mean of what it covers), centred on black.
std::array<uint8_t, video::kGreyBytes> fit(const Grey &picture);

} // namespace show
