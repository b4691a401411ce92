/*
 * Moves bytes over I2C with plain read and write calls on the one descriptor in hardware_i2c. It
 * must be open, and a slave address selected, before any bytes move.
 */
#include "dev_hardware_i2c.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

HARDWARE_I2C hardware_i2c;

namespace {

bool moved_all(ssize_t result, uint32_t len)
{
    // The sign is tested first because -1 cast to size_t would be a huge count. A short transfer
    // counts as failed.
    return result >= 0 && static_cast<size_t>(result) == len;
}

} // namespace

extern "C" {

void DEV_HARDWARE_I2C_begin(const char *i2c_device)
{
    hardware_i2c.fd = open(i2c_device, O_RDWR);
    if (hardware_i2c.fd < 0) {
        perror("Failed to open i2c device.\n");
        puts("Failed to open i2c device\r");
        exit(1);
    }
}

void DEV_HARDWARE_I2C_end(void)
{
    if (close(hardware_i2c.fd) != 0)
        perror("Failed to close i2c device.\n");
}

void DEV_HARDWARE_I2C_setSlaveAddress(uint8_t addr)
{
    // The request takes the address by value, as an unsigned long.
    if (ioctl(hardware_i2c.fd, I2C_SLAVE, static_cast<unsigned long>(addr)) < 0) {
        puts("Failed to access bus.");
        exit(1);
    }
}

uint8_t DEV_HARDWARE_I2C_write(const char *buf, uint32_t len)
{
    return moved_all(write(hardware_i2c.fd, buf, len), len) ? 0 : 1;
}

uint8_t DEV_HARDWARE_I2C_read(uint8_t reg, char *buf, uint32_t len)
{
    char temp[1] = {static_cast<char>(reg)};
    const bool sent = moved_all(write(hardware_i2c.fd, temp, 1), 1);
    // The read runs even when the register byte was not sent, so buf may change although the
    // result is 1.
    const bool received = moved_all(read(hardware_i2c.fd, buf, len), len);
    return sent && received ? 0 : 1;
}

} // extern "C"
