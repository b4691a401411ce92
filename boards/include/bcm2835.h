/*
 * The bcm2835 calls that the device layer makes, as the boards of our own
 * (simulated, Linux) answer them, and the I2C clock divider call beside the
 * baud rate one. Only these calls exist here; their prototypes match the real
 * library's, so the same device layer builds against either.
 */
#ifndef OSTREL_BOARD_BCM2835_H
#define OSTREL_BOARD_BCM2835_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BCM2835_GPIO_FSEL_INPT 0x00
#define BCM2835_GPIO_FSEL_OUTP 0x01

typedef enum {
    BCM2835_I2C_REASON_OK = 0x00,
    BCM2835_I2C_REASON_ERROR_NACK = 0x01,
    BCM2835_I2C_REASON_ERROR_CLKT = 0x02,
    BCM2835_I2C_REASON_ERROR_DATA = 0x04,
} bcm2835I2CReasonCodes;

int bcm2835_init(void);
int bcm2835_close(void);
void bcm2835_gpio_fsel(uint8_t pin, uint8_t mode);
void bcm2835_gpio_write(uint8_t pin, uint8_t on);
uint8_t bcm2835_gpio_lev(uint8_t pin);
void bcm2835_delay(unsigned int millis);
void bcm2835_delayMicroseconds(uint64_t micros);
uint64_t bcm2835_st_read(void);
int bcm2835_i2c_begin(void);
void bcm2835_i2c_setSlaveAddress(uint8_t addr);
uint8_t bcm2835_i2c_write(const char *buf, uint32_t len);
void bcm2835_i2c_set_baudrate(uint32_t baudrate);
void bcm2835_i2c_setClockDivider(uint16_t divider);
void bcm2835_i2c_end(void);
uint8_t bcm2835_spi_transfer(uint8_t value);
void bcm2835_spi_transfernb(char *tbuf, char *rbuf, uint32_t len);
void bcm2835_spi_end(void);

#ifdef __cplusplus
}
#endif

#endif
