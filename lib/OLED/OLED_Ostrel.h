/*
 * Driver of the 128 x 128 monochrome OLED panel (SH1107 controller), on the
 * bus the device layer was started for: I2C (DEV_ModuleInit) or 4-wire SPI
 * (DEV_ModuleInit_SPI). Every function works on either, with the same glass;
 * the bit times below are those of I2C.
 *
 * OLED_Ostrel_Init, _Clear and _Display send every byte as its own write
 * (on I2C a two-byte transaction: 66,845 bit times a frame) and report
 * nothing. The fast path beside them sends a page per transaction
 * (_Display_Burst, 19,513 bit times a frame) or only what changed
 * (_Display_Delta), and reports whether the panel acknowledged: functions
 * returning uint8_t give 0 when every transaction was acknowledged, 1 when
 * one was not, and then send nothing more (a panel that does not answer is
 * likely gone). Over SPI nothing is acknowledged or refused: they give 0.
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

/* Sends the whole frame image in page addressing, one transaction (or a
 * command and a data transaction, whichever is cheaper) per page, with the
 * page and column set for every page: 19,504 bit times, plus 9 for the switch
 * to page addressing when the controller may not be in it. The glass then
 * shows what OLED_Ostrel_Display shows for the same image. */
uint8_t OLED_Ostrel_Display_Burst(const uint8_t *Image);

/* Sends only what differs from what the controller's RAM is known to hold
 * (what earlier bursts and deltas had acknowledged): runs of changed bytes
 * along pages (page addressing) or down columns (vertical addressing),
 * neighbouring runs joined where that costs fewer bit times, with only the
 * addressing commands the controller does not already hold, and a lone byte
 * or command riding as a Co = 1 pair in the next write where that is
 * cheaper. Never costs more than a burst would from where the controller
 * stands; an unchanged frame sends nothing; one changed byte costs at most
 * 83 bit times. After OLED_Ostrel_Init, _Clear, _Display
 * or a transaction that was not acknowledged the RAM is not known, and the
 * next delta sends the whole frame. */
uint8_t OLED_Ostrel_Display_Delta(const uint8_t *Image);

/* Contrast (0x81, Contrast): 0x00 dimmest to 0xFF brightest. */
uint8_t OLED_Ostrel_SetContrast(uint8_t Contrast);

/* Display on (On non-zero, 0xAF) or off (0xAE); the RAM is kept. */
uint8_t OLED_Ostrel_Power(uint8_t On);

/* Reverse display (On non-zero, 0xA7: a set bit is dark) or normal (0xA6). */
uint8_t OLED_Ostrel_Invert(uint8_t On);

#ifdef __cplusplus
}
#endif

#endif
