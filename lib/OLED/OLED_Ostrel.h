/*
 * Driver of the 128 x 128 monochrome OLED panel (SH1107 controller on I2C).
 * Every byte is its own two-byte I2C write through the device layer.
 */
#ifndef OSTREL_OLED_OSTREL_H
#define OSTREL_OLED_OSTREL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OLED_Ostrel_WIDTH  128
#define OLED_Ostrel_HEIGHT 128

/* Resets the controller (300 ms), sends the initialisation commands, waits
 * 200 ms and switches the display on. DEV_ModuleInit must have succeeded. */
void OLED_Ostrel_Init(void);

/* Writes 0x00 to the whole display memory. */
void OLED_Ostrel_Clear(void);

/* Sends a full 2048-byte frame image: 128 rows of 16 bytes, one bit per
 * pixel, most significant bit leftmost, set bit lit. */
void OLED_Ostrel_Display(const uint8_t *Image);

#ifdef __cplusplus
}
#endif

#endif
