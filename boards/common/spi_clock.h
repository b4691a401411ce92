// The clock of the BCM2835's SPI0 master: the same 250 MHz core clock over
// its CLK register, 16 bits and even as for the BSC masters, but 0 means
// 65536. bcm2835_spi_set_speed_hz puts there what bcm2835_i2c_set_baudrate
// puts in the BSC divider.
#pragma once

#include <cstdint>

#include "bsc_clock.h"

namespace spi0 {

using bsc::divider_for;

// The rate the hardware runs at for a CLK value.
constexpr uint32_t rate_of(uint16_t cdiv)
{
    const uint32_t even = cdiv & ~1u;
    return bsc::kCoreClockHz / (even == 0 ? 65536u : even);
}
static_assert(rate_of(divider_for(4000000)) == 4032258 && rate_of(divider_for(8000000)) == 8333333);

// The board call for a board with this master: every rate whose divider fits.
inline const char *clock_refusal(uint32_t hz)
{
    return bsc::divider_reaches(hz) ? nullptr : "the SPI0 divider reaches 3815 Hz to 125000000 Hz only";
}

} // namespace spi0
