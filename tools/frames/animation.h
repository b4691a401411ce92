// The built-in animation: frame n (from 1) drawn into a 128 x 128 one-bit
// image, the same every time.
#pragma once

#include <cstdint>

// image: 2048 bytes; rows of 16 bytes, top first, most significant bit leftmost.
void draw_animation_frame(int n, uint8_t *image);
