// The clocks of the BCM283x's BSC (I2C) and SPI0 masters: the core clock
// divided by a 16-bit register, rounded down to an even number (CDIV for the
// BSC masters, where 0 means 32768; CLK for SPI0, where 0 means 65536). The
// core clock is the firmware's: 250 MHz on a Pi 1 and 2, 400 MHz on a Zero,
// Zero 2 and Pi 3, 500 MHz on a Pi 4.
#pragma once

#include <cstdint>
#include <string>

namespace bsc {

constexpr uint32_t kPi2CoreHz = 250000000;

// The divider for a rate (hz > 0), as the bcm2835 library computes it from
// the core clock: core over rate, low bit cleared; it may not fit 16 bits.
constexpr uint32_t divider_for(uint32_t core_hz, uint32_t hz)
{
    return (core_hz / hz) & ~1u;
}

// The rate the hardware runs at for a divider value; zero_means is 32768 for
// the BSC masters, 65536 for SPI0.
constexpr uint32_t rate_of(uint32_t core_hz, uint16_t divider, uint32_t zero_means = 32768)
{
    const uint32_t even = divider & ~1u;
    return core_hz / (even == 0 ? zero_means : even);
}

// The slowest and fastest rates whose divider fits the 16 bits and is not 0.
constexpr uint32_t slowest_hz(uint32_t core_hz) { return core_hz / 65536 + 1; }
constexpr uint32_t fastest_hz(uint32_t core_hz) { return core_hz / 2; }
static_assert(slowest_hz(kPi2CoreHz) == 3815 && divider_for(kPi2CoreHz, 3815) <= 0xFFFE &&
              divider_for(kPi2CoreHz, 3814) > 0xFFFF);
static_assert(divider_for(kPi2CoreHz, fastest_hz(kPi2CoreHz)) == 2 &&
              divider_for(kPi2CoreHz, fastest_hz(kPi2CoreHz) + 1) == 0);

constexpr bool divider_reaches(uint32_t core_hz, uint32_t hz)
{
    return hz >= slowest_hz(core_hz) && hz <= fastest_hz(core_hz);
}

// Empty when a master of this core clock reaches hz, else why not. master:
// "BSC" or "SPI0".
inline std::string clock_refusal(const char *master, uint32_t core_hz, uint32_t hz)
{
    if (divider_reaches(core_hz, hz))
        return {};
    return std::string("the ") + master + " divider reaches " + std::to_string(slowest_hz(core_hz)) + " Hz to " +
           std::to_string(fastest_hz(core_hz)) + " Hz only";
}

} // namespace bsc

namespace spi0 {

constexpr uint32_t rate_of(uint32_t core_hz, uint16_t divider)
{
    return bsc::rate_of(core_hz, divider, 65536);
}
static_assert(rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 4000000)) == 4032258 &&
              rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 8000000)) == 8333333);

} // namespace spi0
