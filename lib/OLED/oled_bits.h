// The image keeps its leftmost pixel in bit 7 of a byte; the controller wants
// the first row of a page in bit 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace oled {

// Bit 7 to bit 0, bit 6 to bit 1, and so on: three swaps on 8 bits.
constexpr uint8_t reverse_bits(uint8_t temp)
{
    temp = static_cast<uint8_t>(((temp << 1) & 0xAA) | ((temp >> 1) & 0x55));
    temp = static_cast<uint8_t>(((temp << 2) & 0xCC) | ((temp >> 2) & 0x33));
    temp = static_cast<uint8_t>((temp << 4) | (temp >> 4));
    return temp;
}

// A frame reverses 2048 bytes: looked up, each is a load.
inline constexpr auto kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; b++)
        table[static_cast<std::size_t>(b)] = reverse_bits(static_cast<uint8_t>(b));
    return table;
}();

constexpr uint8_t reverse(uint8_t byte)
{
    return kReversed[byte];
}

} // namespace oled
