/*
 * What every board answers beside the bcm2835 calls of the device layer:
 * what the bcm2835 library cannot say.
 */
#ifndef OSTREL_BOARD_H
#define OSTREL_BOARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether bcm2835_i2c_set_baudrate(hz) makes the I2C bus run at about hz on
 * this board: a null pointer when it does, else why not and what to change,
 * as a short text without a line end. hz may be any value, 0 too. */
const char *ostrel_board_i2c_clock_refusal(uint32_t hz);

/* The same for bcm2835_spi_set_speed_hz(hz) and the SPI0 clock. */
const char *ostrel_board_spi_clock_refusal(uint32_t hz);

/* The rate the SPI clock runs at after bcm2835_spi_set_speed_hz(hz), for an
 * hz this board sets; hz itself where the board cannot tell. */
uint32_t ostrel_board_spi_rate(uint32_t hz);

/* The I2C clock the panel's bus runs at now, in Hz, as far as this board can
 * tell (after a refused bcm2835_i2c_set_baudrate: the rate from before); 0
 * where it cannot tell. */
uint32_t ostrel_board_i2c_rate(void);

/* Said before bcm2835_init: the bus the panel is wired to, 0 I2C, 1 SPI. A
 * board whose start-up opens the bus's device (the Linux board) opens that
 * one, and leaves the SPI chip select to its kernel driver; the bcm2835
 * library starts every peripheral at once and need not know. */
void ostrel_board_panel_bus(uint8_t spi);

#ifdef __cplusplus
}
#endif

#endif
