// The two pictures the probe program shows, and what the glass shows of them.
#pragma once

#include <cstdint>

#include "glass.h"

// Draws picture n (1 or 2) into a 2048-byte frame image with ROTATE_180.
void probe_picture(int n, uint8_t *image);
// The glass that picture n gives.
sim::Glass probe_glass(int n);
