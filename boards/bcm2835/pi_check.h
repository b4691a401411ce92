// Whether the real bcm2835 library may run here. It maps the peripherals of a
// BCM2835/6/7 or BCM2711 through /dev/mem; on any other machine that would
// poke at memory that is something else, so it is never started there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

// compatible: the contents of /proc/device-tree/compatible (NUL-separated
// strings), or empty when there is none. Returns an empty string when the SoC
// is supported, else the reason it is not.
std::string bcm2835_refusal(std::string_view compatible);

// The highest core clock a Pi with this SoC runs its I2C and SPI masters
// from: the clock assumed where the firmware cannot be asked, so that a bus
// never runs faster than asked.
uint32_t highest_core_hz(std::string_view compatible);

} // namespace board
