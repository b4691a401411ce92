// What the glass shows of a 2048-byte frame image once it is on the panel
// (the module's power-on mapping, as the driver's initialisation leaves it):
// memory pixel (x, y) at screen (127 - x, 127 - y), so an image drawn with
// ROTATE_180 shows upright. Worked out from the image alone, not by the driver.
#pragma once

#include <cstdint>

#include "glass.h"

sim::Glass glass_of_image(const uint8_t *image);
