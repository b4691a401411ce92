// What a person sees on the panel: 128 x 128 pixels, each lit or dark, and
// the brightness of the lit ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

struct Glass {
    static constexpr int kSize = 128;
    std::array<uint8_t, kSize * kSize> lit{}; // row-major, screen (x, y) at y * 128 + x
    uint8_t contrast = 0x80;

    bool at(int x, int y) const { return lit[static_cast<size_t>(y * kSize + x)] != 0; }
    bool operator==(const Glass &) const = default;
};

} // namespace sim
