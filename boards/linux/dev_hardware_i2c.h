/*
 * I2C through the Linux i2c-dev character device (/dev/i2c-N), as an
 * alternative to the bcm2835 I2C master.
 *
 * Order: begin, setSlaveAddress, then writes and reads (all to that slave),
 * end last. The device stays open from begin to end. Single-threaded.
 */
#ifndef OSTREL_DEV_HARDWARE_I2C_H
#define OSTREL_DEV_HARDWARE_I2C_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct I2CStruct {
    /* Pin numbers and address, carried for the caller; the operations here
     * neither read nor set them (the driver keeps the slave address). */
    uint16_t SCL_PIN;
    uint16_t SDA_PIN;
    int fd; /* the open bus device */
    uint16_t addr;
} HARDWARE_I2C;

extern HARDWARE_I2C hardware_i2c;

/* Opens the bus device. Ends the process (status 1) when it cannot. */
void DEV_HARDWARE_I2C_begin(const char *i2c_device);

/* Closes the bus device. */
void DEV_HARDWARE_I2C_end(void);

/* Addresses every later transfer to the 7-bit address addr. Ends the process
 * (status 1) when the driver refuses it, for instance because a kernel
 * driver holds that address. */
void DEV_HARDWARE_I2C_setSlaveAddress(uint8_t addr);

/* One write transaction of len bytes. 0 when every byte was sent, 1 when not
 * (no acknowledge, bus error). */
uint8_t DEV_HARDWARE_I2C_write(const char *buf, uint32_t len);

/* Writes the register number reg (one transaction), then reads len bytes into
 * buf (a second one). 0 when both moved every byte, 1 when not; after a
 * failed read buf keeps its previous content. */
uint8_t DEV_HARDWARE_I2C_read(uint8_t reg, char *buf, uint32_t len);

#ifdef __cplusplus
}
#endif

#endif
