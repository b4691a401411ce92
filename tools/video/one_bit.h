// Grey video frames to the panel's one-bit frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace video {

constexpr int kSide = 128;
constexpr size_t kGreyBytes = kSide * kSide;

// 128 rows from the top down, 16 bytes a row, most significant bit leftmost,
// 1 lit: what BMP_WriteFrame128 writes and ffmpeg's monob rawvideo holds.
using Frame = std::array<uint8_t, kSide / 8 * kSide>;

// One grey frame (kGreyBytes, a byte a pixel, rows top first, 0 black, 255
// white) to one bit: lit above threshold (0 to 255), or Floyd-Steinberg
// dithering for a threshold below 0.
Frame to_one_bit(const uint8_t *grey, int threshold);

} // namespace video
