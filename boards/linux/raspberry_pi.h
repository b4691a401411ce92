// Whether this machine is a Raspberry Pi. The Linux board drives a Pi's
// 40-pin header; on any other machine GPIO 8, 25 and 27 of a GPIO chip and
// /dev/i2c-1 are someone else's hardware, left alone unless the user says
// otherwise (OSTREL_LINUX_ANY_BOARD=1).
#pragma once

#include <string>
#include <string_view>

namespace linux_board {

// compatible: the device tree's compatible property (NUL-separated names),
// empty when the machine has no device tree. Empty when it names a
// Raspberry Pi, else why this machine is left alone.
std::string not_a_pi(std::string_view compatible);

// The same for this machine, from its device tree (/proc/device-tree, which
// is /sys/firmware/devicetree/base), unless OSTREL_LINUX_ANY_BOARD is 1.
std::string refusal_here();

} // namespace linux_board
