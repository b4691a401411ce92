// The panel API's image (top row first, pixel (x, y) on glass (x, y) with
// the controller's power-on mapping) in the order the planner takes, the
// driver's frame image (whose memory pixel (x, y) that mapping shows at
// (127 - x, 127 - y)).
#pragma once

#include <cstdint>

#include "oled_bits.h"

namespace ostrel_panel_detail {

// The picture turned a quarter clockwise on the glass, then half a turn:
// what the planner takes for rotate 90 (and, with the controller turning it
// half again, 270).
void turn_quarter_then_half(const uint8_t *image, uint8_t *out);

// One of the two, as the handle's rotation asks.
inline void turn(const uint8_t *image, bool quarter, uint8_t *out)
{
    // Half a turn alone: the planner's image of the same picture.
    if (quarter)
        turn_quarter_then_half(image, out);
    else
        oled::turn_half(image, out, 2048);
}

} // namespace ostrel_panel_detail
