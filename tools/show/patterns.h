// Test patterns for a panel that shows the wrong picture, or none: what a
// shifted, mirrored or turned module does to them is plain to see. Drawn as
// panel images (128 x 128, 16 bytes a row from the top, most significant bit
// leftmost, 1 lit) for ostrel_panel_show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace patterns {

enum class Pattern {
    border,  // a one-pixel frame, 1 to 4 in the corners clockwise from the top
             // left, an arrow pointing up and the word TOP
    grid,    // lines every 16 pixels, and along the last row and column
    checker, // squares of 8 x 8, the top left one lit
};

using Image = std::array<uint8_t, 2048>;

std::optional<Pattern> named(std::string_view name);

Image draw(Pattern pattern);

} // namespace patterns
