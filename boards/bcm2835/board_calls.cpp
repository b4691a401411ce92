// The board calls beside the bcm2835 ones, for the real library. It sets the
// BSC and SPI0 masters' dividers; every rate they reach is one this board can
// run.
#include "bsc_clock.h"
#include "ostrel_board.h"
#include "spi_clock.h"

extern "C" {

const char *ostrel_board_i2c_clock_refusal(uint32_t hz)
{
    return bsc::clock_refusal(hz);
}

const char *ostrel_board_spi_clock_refusal(uint32_t hz)
{
    return spi0::clock_refusal(hz);
}

uint32_t ostrel_board_spi_rate(uint32_t hz)
{
    return spi0::rate_of(static_cast<uint16_t>(spi0::divider_for(hz)));
}

// bcm2835_init maps every peripheral; bcm2835_spi_begin or _i2c_begin then
// takes the bus's pins.
void ostrel_board_panel_bus(uint8_t) {}

} // extern "C"
