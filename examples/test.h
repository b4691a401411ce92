/*
 * The two demos behind main, and what they share.
 */
#ifndef OSTREL_EXAMPLES_TEST_H
#define OSTREL_EXAMPLES_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Six pages (primitives, text and numbers, Chinese text, three pictures),
 * two seconds each, forever. Returns -1 when start-up fails. */
int OLED_Ostrel_test(void);

/* Frames ./frame128/1.bmp to ./frame128/13148.bmp, forever. Returns -1 when
 * start-up fails. */
int OLED_Ostrel_bad_apple(void);

/* Draws page 1 to 6 of the test demo into the bound image (pages 4 to 6 read
 * their pictures from ./pic). */
void OLED_Ostrel_test_DrawPage(int page);

/* Start-up shared by both demos: hardware, panel, frame image bound to the
 * drawing library with ROTATE_180 and cleared; a picture the BMP reader
 * refuses then releases the hardware and ends the process with status 1.
 * Returns the image, or a null pointer when start-up failed (after saying
 * why). */
uint8_t *Demo_Start(void);

/* Reads the panel's settings when a file of them exists (the first of
 * $OSTREL_CONFIG, $XDG_CONFIG_HOME/ostrel/panel.conf or
 * ~/.config/ostrel/panel.conf, /etc/ostrel/panel.conf): the demos then run
 * on a panel handle with them (a module at 0x3D, shifted, mirrored...).
 * Without one they run on the classic driver, byte for byte. Returns 0, or -1
 * after one line on standard error naming the file and line at fault. */
int Demo_Configure(void);

/* The frame image on the panel, and a wait, on whichever of the two. */
void Demo_Display(const uint8_t *Image);
void Demo_Delay_ms(uint32_t xms);

/* Called between the steps of a demo: once a stop has been requested (SIGINT,
 * SIGTERM, SIGHUP), says so, releases the hardware and ends the process with
 * status 0, or 1 when standard output could not be written. */
void Demo_Poll(void);

#ifdef __cplusplus
}
#endif

#endif
