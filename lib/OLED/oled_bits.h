// The image keeps its leftmost pixel in bit 7 of a byte; the controller wants
// the first row of a page in bit 0.
#pragma once

#include <cstdint>

namespace oled {

// Bit 7 to bit 0, bit 6 to bit 1, and so on: three swaps on 8 bits.
constexpr uint8_t reverse(uint8_t temp)
{
    temp = static_cast<uint8_t>(((temp << 1) & 0xAA) | ((temp >> 1) & 0x55));
    temp = static_cast<uint8_t>(((temp << 2) & 0xCC) | ((temp >> 2) & 0x33));
    temp = static_cast<uint8_t>((temp << 4) | (temp >> 4));
    return temp;
}

} // namespace oled
