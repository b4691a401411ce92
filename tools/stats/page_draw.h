// The status page drawn for the panel: twelve-pixel lines of the built-in
// font, the time of day larger at the foot, the whole moved by the shift.
#pragma once

#include <array>
#include <cstdint>

#include "care.h"
#include "page.h"

namespace stats {

using Image = std::array<uint8_t, 2048>;

// Everything lies within 127 x 127 pixels from (shift.dx, shift.dy), so that
// each place of the shift cycle shows the whole page. A line too long for
// the panel ends in "...".
Image draw_page(const PageText &text, Shift shift);

} // namespace stats
