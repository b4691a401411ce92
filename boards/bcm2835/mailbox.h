// The firmware's mailbox property interface (/dev/vcio), for what the bcm2835
// library cannot say: the core clock the BSC and SPI masters run from.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::board {

// The core clock's rate in Hz as the firmware reports it; 0, with the reason
// in why, when it cannot be read.
uint32_t firmware_core_clock(std::string &why);

} // namespace ostrel::board
