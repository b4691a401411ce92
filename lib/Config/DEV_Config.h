/*
 * Device configuration layer: the one door to the hardware.
 *
 * Pin assignment of the 128 x 128 OLED module, start-up and shut-down of the
 * peripherals, GPIO, delays and a clock, the panel's I2C writes and the bus
 * clock, and SPI writes. Everything goes through the board interface; the
 * board (sim: the simulated one, bcm2835: the bcm2835 library, linux: the
 * kernel's drivers) is chosen at the first call: the OSTREL_BOARD
 * environment variable, else the one the library was built for. A name not
 * built in is said in one line listing those that are, and start-up fails. The module is wired to I2C (DEV_ModuleInit) or, strapped for
 * it, to 4-wire SPI (DEV_ModuleInit_SPI). Every call but the two start-ups and
 * DEV_ModuleExit needs a successful start-up first.
 */
#ifndef OSTREL_DEV_CONFIG_H
#define OSTREL_DEV_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* BCM GPIO numbers of the module's control lines (header pins 24, 13, 22). */
#define OLED_CS  8
#define OLED_RST 27
#define OLED_DC  25

/* 7-bit I2C address of the panel while its D/C (SA0) line is low. */
#define OLED_I2C_ADDRESS 0x3C

/* Starts the hardware: library, control pins, I2C master for 0x3C.
 * Returns 0 on success, 1 on failure (a line on the console says why). */
uint8_t DEV_ModuleInit(void);

/* The SPI clock DEV_ModuleInit_SPI sets: the rate other drivers of this
 * controller run its SPI at. */
#define DEV_SPI_DEFAULT_HZ 4000000

/* Starts the hardware for the module on 4-wire SPI: library, control pins,
 * the SPI0 master (mode 0, most significant bit first, DEV_SPI_DEFAULT_HZ). The layer
 * drives CS (GPIO 8: high, low around each of its writes), D/C (GPIO 25) and
 * RST (GPIO 27) itself; the master's own chip select is not used.
 * Returns 0 on success, 1 on failure (a line on the console says why). */
uint8_t DEV_ModuleInit_SPI(void);

/* Releases the hardware: the I2C and SPI pins (GPIO 2, 3, 7 to 11) get the
 * functions they had at start-up (the kernel's buses keep working), RST and
 * D/C stay outputs at their levels, the board is closed. Does nothing while
 * the layer is not open. */
void DEV_ModuleExit(void);

/* The bus of the last start-up: DEV_BUS_I2C (also before any) or DEV_BUS_SPI. */
#define DEV_BUS_I2C 0
#define DEV_BUS_SPI 1
uint8_t DEV_Panel_Bus(void);

/* Drives Pin low for Value 0, high for any other Value. */
void DEV_Digital_Write(uint16_t Pin, uint8_t Value);

/* The level of Pin: 1 high, 0 low. */
uint8_t DEV_Digital_Read(uint16_t Pin);

/* Mode 0 makes Pin an input, any other Mode an output. */
void DEV_GPIO_Mode(uint16_t Pin, uint16_t Mode);

/* Sleeps at least xms milliseconds; returns at once, or early, once a stop
 * has been requested with DEV_Request_Stop. */
void DEV_Delay_ms(uint32_t xms);

/* Sleeps at least xus microseconds; returns at once, or early, once a stop
 * has been requested with DEV_Request_Stop. */
void DEV_Delay_us(uint32_t xus);

/* A monotonic clock in microseconds, from an arbitrary start: the system
 * timer on the bcm2835 board, CLOCK_MONOTONIC on the Linux board, the board's
 * clock (real or virtual) on the simulated board. */
uint64_t DEV_Time_us(void);

/* One I2C write transaction of two bytes: Cmd (the control byte) first, then
 * value. Whether the panel acknowledged is not reported. */
void I2C_Write_Byte(uint8_t value, uint8_t Cmd);

/* One I2C write transaction of Len bytes to the panel's address. Returns 0
 * when the panel acknowledged every byte, 1 otherwise (no acknowledge, clock
 * stretch time-out, data left unsent).
 * The first write of either function that is not acknowledged since
 * DEV_ModuleInit writes one line on standard error ("the panel does not
 * answer at 0x3C: ..."); later ones write nothing. */
uint8_t DEV_I2C_Write_nByte(const uint8_t *pData, uint32_t Len);

/* Sets the I2C clock to Hz. Returns 0 when the bus now runs at about Hz (the
 * bcm2835 board: the core clock over an even divider, read from the
 * firmware: 400641 Hz for 400000 on a 250 MHz core, any rate from 3815 Hz to
 * 125 MHz there), 1
 * when this board cannot set it, after one line on standard error saying what
 * to change (the Linux board: the kernel sets the clock; it answers 0 only
 * when the bus already runs at Hz). */
uint8_t DEV_I2C_Set_Baudrate(uint32_t Hz);

/* Bit times of the I2C writes of both functions above since DEV_ModuleInit,
 * acknowledged or not: 1 + 9 x (1 + n) + 1 for a write of n bytes (start,
 * the address and every byte with its acknowledge bit, stop). Divided by the
 * bus clock this is the time the bus was busy. */
uint64_t DEV_I2C_Bit_Times(void);

/* The I2C clock in force, in Hz, computed from the board's real clock (the
 * Linux board: the rate the kernel runs the bus at); 0 while the layer is
 * not open on I2C, or where the board cannot tell. */
uint32_t DEV_I2C_Speed(void);

/* Sets the SPI clock to Hz; applies from the next write. Returns 0 when the
 * bus now runs at about Hz (the bcm2835 board: 4032258 Hz for 4000000, any
 * rate from 3815 Hz to 125 MHz), 1 when this board cannot set it, after one
 * line on standard error saying why. */
uint8_t DEV_SPI_Set_Speed(uint32_t Hz);

/* The SPI clock in force since the last start-up or DEV_SPI_Set_Speed, in
 * Hz, as the board runs it from its real core clock (the bcm2835 board on a
 * 250 MHz core: 8333333 for 8000000); the rate
 * asked for where the board cannot tell (the Linux board). */
uint32_t DEV_SPI_Speed(void);

/* One write of Len bytes to the panel on SPI, command bytes (DC 0) or display
 * data (DC non-zero): D/C driven to that level when it is not there already,
 * CS low, the bytes, CS high. Nothing is echoed, and nothing comes back: over
 * SPI a write cannot be refused. Nothing happens for Len 0. */
void DEV_SPI_Write_DC(const uint8_t *pData, uint32_t Len, uint8_t DC);

/* Bit times of the SPI writes of the functions here since the last start-up:
 * 8 clocks a byte. Divided by the SPI clock this is the time the bus was
 * busy. */
uint64_t DEV_SPI_Bit_Times(void);

/* Exchanges one byte on the SPI0 master; the byte received is dropped. */
void DEV_SPI_WriteByte(uint8_t Value);

/* Echoes "data is " and the data as text (up to Len bytes, stopping at a zero
 * byte), then exchanges Len bytes on the SPI0 master. */
void DEV_SPI_Write_nByte(uint8_t *pData, uint32_t Len);

/* Records that the program should stop. Safe to call from a signal handler;
 * delays in progress and later are cut short. */
void DEV_Request_Stop(void);

/* Non-zero once DEV_Request_Stop has been called. */
int DEV_Stop_Requested(void);

#ifdef __cplusplus
}
#endif

#endif
