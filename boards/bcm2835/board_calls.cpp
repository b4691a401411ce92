// The board calls beside the bcm2835 ones, for the real library. It sets the
// BSC and SPI0 masters' dividers; every rate they reach is one this board can
// run.
#include <bcm2835.h>
#include <sys/mman.h>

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

// The divider register of BSC1, the panel's bus, once the library has mapped it.
uint32_t ostrel_board_i2c_rate(void)
{
    if (bcm2835_bsc1 == nullptr || bcm2835_bsc1 == MAP_FAILED)
        return 0;
    return bsc::rate_of(static_cast<uint16_t>(bcm2835_peri_read(bcm2835_bsc1 + BCM2835_BSC_DIV / 4)));
}

// bcm2835_init maps every peripheral; bcm2835_spi_begin or _i2c_begin then
// takes the bus's pins.
void ostrel_board_panel_bus(uint8_t) {}

} // extern "C"
