// The bcm2835 calls of the device layer, served by the Linux kernel's own
// drivers: I2C through i2c-dev, GPIO through the GPIO character device or
// sysfs, SPI through spidev, delays through the system clock. Nothing maps
// the SoC's registers, so no root rights are needed: a user in the i2c and
// gpio groups runs the program.
//
// It starts only on a Raspberry Pi (raspberry_pi.h). The devices can be
// named in the environment, for another board and for tests:
// OSTREL_I2C_DEVICE (default /dev/i2c-1), OSTREL_SPI_DEVICE (default
// /dev/spidev0.0) and OSTREL_GPIO_CHIP (see linux_gpio.h).
#include <bcm2835.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>

#include "dev_hardware_SPI.h"
#include "dev_hardware_i2c.h"
#include "linux_gpio.h"
#include "raspberry_pi.h"

namespace {

struct Board {
    std::unique_ptr<linux_board::GpioLines> gpio;
    bool i2c_open = false;
    bool spi_open = false;
    bool told_no_answer = false;
    uint8_t address = 0;
};

Board board;

const char *device(const char *variable, const char *fallback)
{
    const char *chosen = std::getenv(variable);
    return chosen && *chosen ? chosen : fallback;
}

const char *i2c_device() { return device("OSTREL_I2C_DEVICE", "/dev/i2c-1"); }

std::string hex(uint8_t address)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02x", address);
    return text;
}

void say(const std::string &line)
{
    fprintf(stderr, "linux board: %s\n", line.c_str());
}

std::string i2c_advice(int error)
{
    std::string line = std::string(i2c_device()) + ": " + std::strerror(error);
    if (error == ENOENT)
        line += ": enable I2C (sudo raspi-config, Interface Options, I2C; or dtparam=i2c_arm=on in config.txt) and reboot";
    else if (error == EACCES || error == EPERM)
        line += ": add yourself to the i2c group (sudo adduser $USER i2c) and log in again";
    return line;
}

bool open_i2c()
{
    const int fd = open(i2c_device(), O_RDWR);
    if (fd < 0) {
        say(i2c_advice(errno));
        return false;
    }
    hardware_i2c.fd = fd;
    board.i2c_open = true;
    return true;
}

void close_i2c()
{
    if (board.i2c_open)
        DEV_HARDWARE_I2C_end();
    board.i2c_open = false;
}

void open_spi()
{
    if (!board.spi_open)
        DEV_HARDWARE_SPI_begin(device("OSTREL_SPI_DEVICE", "/dev/spidev0.0"));
    board.spi_open = true;
}

} // namespace

extern "C" {

// Opens the I2C bus and the GPIO device; 0, after one line on standard error
// saying what to do, when either is missing or this is not a Raspberry Pi.
int bcm2835_init(void)
{
    if (const std::string refusal = linux_board::refusal_here(); !refusal.empty()) {
        say(refusal);
        return 0;
    }
    if (!open_i2c())
        return 0;
    std::string error;
    board.gpio = linux_board::open_gpio(error);
    if (!board.gpio) {
        say(error);
        close_i2c();
        return 0;
    }
    board.told_no_answer = false;
    return 1;
}

int bcm2835_close(void)
{
    if (board.gpio)
        board.gpio->release_all();
    board.gpio.reset();
    close_i2c();
    return 1;
}

void bcm2835_gpio_fsel(uint8_t pin, uint8_t mode)
{
    std::string why;
    if (board.gpio && !board.gpio->set_mode(pin, mode == BCM2835_GPIO_FSEL_OUTP, why))
        say("GPIO " + std::to_string(pin) + " cannot be used: " + why);
}

void bcm2835_gpio_write(uint8_t pin, uint8_t on)
{
    if (board.gpio)
        board.gpio->write(pin, on != 0);
}

uint8_t bcm2835_gpio_lev(uint8_t pin)
{
    return board.gpio ? static_cast<uint8_t>(board.gpio->read(pin)) : 0;
}

// Sleeps on the system clock; a signal (Ctrl-C) cuts the delay short.
void bcm2835_delay(unsigned int millis)
{
    const timespec ts{static_cast<time_t>(millis / 1000), static_cast<long>(millis % 1000) * 1000000L};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
}

int bcm2835_i2c_begin(void)
{
    return board.i2c_open || open_i2c();
}

void bcm2835_i2c_setSlaveAddress(uint8_t addr)
{
    board.address = addr;
    if (board.i2c_open && ioctl(hardware_i2c.fd, I2C_SLAVE, static_cast<unsigned long>(addr)) < 0)
        say(std::string(i2c_device()) + ": address " + hex(addr) + " cannot be used: " + std::strerror(errno));
}

// Reason codes as the bcm2835 library gives them: 0 sent, 1 no acknowledge.
uint8_t bcm2835_i2c_write(const char *buf, uint32_t len)
{
    if (!board.i2c_open)
        return BCM2835_I2C_REASON_ERROR_DATA;
    if (DEV_HARDWARE_I2C_write(buf, len) == 0)
        return BCM2835_I2C_REASON_OK;
    if (!board.told_no_answer) {
        say("nothing answers at " + hex(board.address) + " on " + i2c_device() +
            ": check the wiring (SDA to pin 3, SCL to pin 5, power and ground)");
        board.told_no_answer = true;
    }
    return BCM2835_I2C_REASON_ERROR_NACK;
}

void bcm2835_i2c_end(void)
{
    close_i2c();
}

uint8_t bcm2835_spi_transfer(uint8_t value)
{
    open_spi();
    return DEV_HARDWARE_SPI_TransferByte(value);
}

void bcm2835_spi_transfernb(char *tbuf, char *rbuf, uint32_t len)
{
    open_spi();
    std::memcpy(rbuf, tbuf, len);
    DEV_HARDWARE_SPI_Transfer(reinterpret_cast<uint8_t *>(rbuf), len);
}

// Like the library: the SPI0 pins (GPIO 7 to 11) the program holds become
// inputs again.
void bcm2835_spi_end(void)
{
    if (board.spi_open)
        DEV_HARDWARE_SPI_end();
    board.spi_open = false;
    std::string why;
    if (board.gpio)
        for (int pin = 7; pin <= 11; pin++)
            if (board.gpio->holds(pin))
                board.gpio->set_mode(pin, false, why);
}

} // extern "C"
