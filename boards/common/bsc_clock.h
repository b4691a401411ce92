// The I2C clock of the BCM2835's BSC masters: the 250 MHz core clock divided
// by the CDIV register (16 bits, rounded down to an even number; 0 means
// 32768), and the divider bcm2835_i2c_set_baudrate puts there.
#pragma once

#include <cstdint>

namespace bsc {

constexpr uint32_t kCoreClockHz = 250000000;

// What the library computes for a rate (hz > 0): the core clock over the
// rate, low bit cleared. It writes the low 16 bits.
constexpr uint32_t divider_for(uint32_t hz)
{
    return (kCoreClockHz / hz) & ~1u;
}

// The rate the hardware runs at for a CDIV value.
constexpr uint32_t rate_of(uint16_t cdiv)
{
    const uint32_t even = cdiv & ~1u;
    return kCoreClockHz / (even == 0 ? 32768u : even);
}

constexpr uint32_t kSlowestHz = kCoreClockHz / 0xFFFE + 1; // 3815
constexpr uint32_t kFastestHz = kCoreClockHz / 2;
static_assert(divider_for(kSlowestHz) <= 0xFFFE && divider_for(kSlowestHz - 1) > 0xFFFE);
static_assert(divider_for(kFastestHz) == 2 && divider_for(kFastestHz + 1) == 0);

// The board call for a board with a BSC master: every rate whose divider fits.
inline const char *clock_refusal(uint32_t hz)
{
    if (hz >= kSlowestHz && hz <= kFastestHz)
        return nullptr;
    return "the BSC divider reaches 3815 Hz to 125000000 Hz only";
}

} // namespace bsc
