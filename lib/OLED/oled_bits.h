// The image keeps its leftmost pixel in bit 7 of a byte; the controller wants
// the first row of a page in bit 0.
#pragma once

#include "bit_reverse.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace oled {

using bitorder::reverse;

// A frame turned half a circle (the panel sits upside down on the module):
// its bytes in reverse order, each with its bits reversed; 8 bytes at a time,
// so that 2048 bytes take 256 steps of a few instructions. Any length.
inline void turn_half(const uint8_t *from, uint8_t *to, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, from + i, 8);
        v = bitorder::reverse_word(v);
        std::memcpy(to + n - 8 - i, &v, 8);
    }
    for (; i < n; i++)
        to[n - 1 - i] = reverse(from[i]);
}

} // namespace oled
