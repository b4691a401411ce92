// The image keeps its leftmost pixel in bit 7 of a byte; the controller wants
// the first row of a page in bit 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A frame turned half a circle (the panel sits upside down on the module):
// its bytes in reverse order, each with its bits reversed; 8 bytes at a time,
// so that 2048 bytes take 256 steps of a few instructions. Any length.
inline void turn_half(const uint8_t *from, uint8_t *to, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, from + i, 8);
        v = __builtin_bswap64(v); // loaded and stored alike, its bytes land in reverse order
        v = (v >> 1 & 0x5555555555555555u) | (v & 0x5555555555555555u) << 1;
        v = (v >> 2 & 0x3333333333333333u) | (v & 0x3333333333333333u) << 2;
        v = (v >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (v & 0x0F0F0F0F0F0F0F0Fu) << 4;
        std::memcpy(to + n - 8 - i, &v, 8);
    }
    for (; i < n; i++)
        to[n - 1 - i] = reverse(from[i]);
}

} // namespace oled
