// Bit order, reversed: the image keeps its leftmost pixel in bit 7 of a byte,
// the controller wants the first row of a page in bit 0, and drawing mirrored
// or turned writes bits backwards. One table and one word-wide turn serve
// every such place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bitorder {

// Bit 7 to bit 0, bit 6 to bit 1, and so on: three swaps on 8 bits.
constexpr uint8_t reverse_bits(uint8_t v)
{
    v = static_cast<uint8_t>(((v << 1) & 0xAA) | ((v >> 1) & 0x55));
    v = static_cast<uint8_t>(((v << 2) & 0xCC) | ((v >> 2) & 0x33));
    return static_cast<uint8_t>((v << 4) | (v >> 4));
}

// Reversing bytes one at a time: looked up, each is a load.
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

// Eight bytes loaded from memory as a little-endian word, in reverse order
// and each with its bits reversed: stored back, the bits of those eight bytes
// run backwards.
constexpr uint64_t reverse_word(uint64_t v)
{
    v = __builtin_bswap64(v);
    v = (v >> 1 & 0x5555555555555555u) | (v & 0x5555555555555555u) << 1;
    v = (v >> 2 & 0x3333333333333333u) | (v & 0x3333333333333333u) << 2;
    return (v >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (v & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

} // namespace bitorder
