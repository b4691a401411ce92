/*
 * SPI through the Linux spidev character device (/dev/spidevB.C), as an
 * alternative to the bcm2835 SPI master.
 *
 * The device stays open from begin to end. hardware_SPI and tr carry the
 * configuration between calls: tr.speed_hz, tr.delay_usecs and
 * tr.bits_per_word apply to every later transfer. Single-threaded: both
 * transfers share tr.
 */
#ifndef OSTREL_DEV_HARDWARE_SPI_H
#define OSTREL_DEV_HARDWARE_SPI_H

#include <linux/spi/spidev.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    SPI_MODE0 = 0, /* CPOL 0, CPHA 0 */
    SPI_MODE1 = 1, /* CPOL 0, CPHA 1 */
    SPI_MODE2 = 2, /* CPOL 1, CPHA 0 */
    SPI_MODE3 = 3, /* CPOL 1, CPHA 1 */
} SPIMode;

typedef enum {
    DISABLE = 0,
    ENABLE = 1,
} SPICSEN;

typedef enum {
    SPI_CS_Mode_LOW = 0,  /* chip select active low */
    SPI_CS_Mode_HIGH = 1, /* chip select active high */
    SPI_CS_Mode_NONE = 3, /* no chip select */
} SPIChipSelect;

typedef enum {
    SPI_BIT_ORDER_LSBFIRST = 0,
    SPI_BIT_ORDER_MSBFIRST = 1,
} SPIBitOrder;

typedef enum {
    SPI_3WIRE_Mode = 0,
    SPI_4WIRE_Mode = 1,
} BusMode;

typedef struct SPIStruct {
    /* Pin numbers, carried for the caller; nothing here touches them. */
    uint16_t SCLK_PIN;
    uint16_t MOSI_PIN;
    uint16_t MISO_PIN;
    uint16_t CS0_PIN;
    uint16_t CS1_PIN;
    uint32_t speed; /* clock in Hz, as last confirmed by the driver */
    uint16_t mode;  /* spidev mode bits; the low byte goes to SPI_IOC_WR_MODE */
    uint16_t delay; /* pause after each transfer, microseconds */
    int fd;         /* the open device */
} HARDWARE_SPI;

extern HARDWARE_SPI hardware_SPI;

/* The transfer record handed to SPI_IOC_MESSAGE(1); keeps speed, pause and
 * word size from call to call. */
extern struct spi_ioc_transfer tr;

/* Opens SPI_device and sets word size 8, SPI mode 0, chip select active low,
 * MSB first, 20 MHz and no pause. Ends the process (status 1) when the device
 * cannot be opened. */
void DEV_HARDWARE_SPI_begin(const char *SPI_device);

/* Like DEV_HARDWARE_SPI_begin with the given SPI mode and clock (Hz); the bit
 * order is left MSB first and tr.bits_per_word is not set. */
void DEV_HARDWARE_SPI_beginSet(const char *SPI_device, SPIMode mode, uint32_t speed);

/* Clears the mode bits and closes the device. */
void DEV_HARDWARE_SPI_end(void);

/* Asks for a clock of speed Hz and keeps what the driver reports back.
 * 1 on success, -1 (speed unchanged) when the driver refuses. */
int DEV_HARDWARE_SPI_setSpeed(uint32_t speed);

/* The mode setters change bits of hardware_SPI.mode and send its low byte to
 * the driver, also when the argument names no case. 1 on success, -1 when the
 * driver refuses (the changed bits stay in hardware_SPI.mode). */
int DEV_HARDWARE_SPI_Mode(SPIMode mode);
int DEV_HARDWARE_SPI_CSEN(SPICSEN EN);
int DEV_HARDWARE_SPI_ChipSelect(SPIChipSelect CS_Mode);
int DEV_HARDWARE_SPI_SetBitOrder(SPIBitOrder Order);
int DEV_HARDWARE_SPI_SetBusMode(BusMode mode);

/* Pause after each transfer, microseconds; applies from the next transfer. */
void DEV_HARDWARE_SPI_SetDataInterval(uint16_t us);

/* Exchanges one byte; the byte received, or 0xFF when the transfer failed. */
uint8_t DEV_HARDWARE_SPI_TransferByte(uint8_t buf);

/* Exchanges len bytes in place: buf is sent and then holds what was received.
 * 1 on success, -1 when the transfer failed or moved no byte. */
int DEV_HARDWARE_SPI_Transfer(uint8_t *buf, uint32_t len);

#ifdef __cplusplus
}
#endif

#endif
