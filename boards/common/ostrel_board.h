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

#ifdef __cplusplus
}
#endif

#endif
