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

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <linux/i2c-dev.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "dev_hardware_SPI.h"
#include "dev_hardware_i2c.h"
#include "linux_gpio.h"
#include "ostrel_board.h"
#include "raspberry_pi.h"

namespace {

struct Board {
    std::unique_ptr<linux_board::GpioLines> gpio;
    bool i2c_open = false;
    bool spi_open = false;
    // The panel on SPI: start-up opens spidev instead of i2c-dev, and the
    // chip select is the kernel's (spidev asserts CE0, GPIO 8, around each
    // transfer, the framing the device layer asks for).
    bool panel_on_spi = false;
    bool told_transfer_failed = false;
};

Board board;

const char *device(const char *variable, const char *fallback)
{
    const char *chosen = std::getenv(variable);
    return chosen && *chosen ? chosen : fallback;
}

const char *i2c_device() { return device("OSTREL_I2C_DEVICE", "/dev/i2c-1"); }
const char *spi_device() { return device("OSTREL_SPI_DEVICE", "/dev/spidev0.0"); }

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

// What to do when a bus's device cannot be opened. bus: as raspi-config
// names it; group: the one owning the device; dtparam: what enables it.
std::string advice(const char *path, int error, const char *bus, const char *group, const char *dtparam)
{
    std::string line = std::string(path) + ": " + std::strerror(error);
    if (error == ENOENT)
        line += std::string(": enable ") + bus + " (sudo raspi-config, Interface Options, " + bus + "; or " + dtparam +
                " in config.txt) and reboot";
    else if (error == EACCES || error == EPERM)
        line += std::string(": add yourself to the ") + group + " group (sudo adduser $USER " + group +
                ") and log in again";
    return line;
}

bool open_i2c()
{
    const int fd = open(i2c_device(), O_RDWR);
    if (fd < 0) {
        say(advice(i2c_device(), errno, "I2C", "i2c", "dtparam=i2c_arm=on"));
        return false;
    }
    hardware_i2c.fd = fd;
    board.i2c_open = true;
    return true;
}

// The back-end ends the process when it cannot open the device; asked
// first, the board says what to do instead.
bool open_spi_or_say()
{
    if (board.spi_open)
        return true;
    const int fd = open(spi_device(), O_RDWR);
    if (fd < 0) {
        say(advice(spi_device(), errno, "SPI", "spi", "dtparam=spi=on"));
        return false;
    }
    close(fd);
    DEV_HARDWARE_SPI_begin(spi_device());
    board.spi_open = true;
    return true;
}

// GPIO 8 is the kernel's chip select while the panel is on SPI.
bool kernels_pin(uint8_t pin)
{
    return board.panel_on_spi && pin == 8;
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
        DEV_HARDWARE_SPI_begin(spi_device());
    board.spi_open = true;
}

// 0 where the node has no clock cell.
uint32_t adapter_clock(const std::string &adapter)
{
    std::ifstream in("/sys/class/i2c-adapter/" + adapter + "/of_node/clock-frequency", std::ios::binary);
    unsigned char cell[4] = {};
    if (!in.read(reinterpret_cast<char *>(cell), sizeof cell))
        return 0;
    return uint32_t(cell[0]) << 24 | uint32_t(cell[1]) << 16 | uint32_t(cell[2]) << 8 | cell[3];
}

std::string adapter_name()
{
    const std::string name = i2c_device();
    return name.substr(name.rfind('/') + 1);
}

} // namespace

extern "C" {

void ostrel_board_panel_bus(uint8_t spi)
{
    board.panel_on_spi = spi != 0;
}

// Opens the panel's bus (I2C, or SPI once told so) and the GPIO device; 0,
// after one line on standard error saying what to do, when either is missing
// or this is not a Raspberry Pi.
int bcm2835_init(void)
{
    if (const std::string refusal = linux_board::refusal_here(); !refusal.empty()) {
        say(refusal);
        return 0;
    }
    board.told_transfer_failed = false;
    if (!(board.panel_on_spi ? open_spi_or_say() : open_i2c()))
        return 0;
    std::string error;
    board.gpio = linux_board::open_gpio(error);
    if (!board.gpio) {
        say(error);
        close_i2c();
        bcm2835_spi_end();
        return 0;
    }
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
    if (board.gpio && !kernels_pin(pin) && !board.gpio->set_mode(pin, mode == BCM2835_GPIO_FSEL_OUTP, why))
        say("GPIO " + std::to_string(pin) + " cannot be used: " + why);
}

void bcm2835_gpio_write(uint8_t pin, uint8_t on)
{
    if (board.gpio && !kernels_pin(pin))
        board.gpio->write(pin, on != 0);
}

// The kernel's chip select idles high between transfers.
uint8_t bcm2835_gpio_lev(uint8_t pin)
{
    if (kernels_pin(pin))
        return 1;
    return board.gpio ? static_cast<uint8_t>(board.gpio->read(pin)) : 0;
}

// Sleeps on the system clock; a signal (Ctrl-C) cuts the delay short.
void bcm2835_delay(unsigned int millis)
{
    bcm2835_delayMicroseconds(static_cast<uint64_t>(millis) * 1000u);
}

void bcm2835_delayMicroseconds(uint64_t micros)
{
    const timespec ts{static_cast<time_t>(micros / 1000000u), static_cast<long>(micros % 1000000u) * 1000L};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
}

uint64_t bcm2835_st_read(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

int bcm2835_i2c_begin(void)
{
    return board.i2c_open || open_i2c();
}

void bcm2835_i2c_setSlaveAddress(uint8_t addr)
{
    if (board.i2c_open && ioctl(hardware_i2c.fd, I2C_SLAVE, static_cast<unsigned long>(addr)) < 0)
        say(std::string(i2c_device()) + ": address " + hex(addr) + " cannot be used: " + std::strerror(errno));
}

// Reason codes as the bcm2835 library gives them: 0 sent, 1 no acknowledge.
// The whole buffer is one i2c-dev message: one transaction on the bus.
uint8_t bcm2835_i2c_write(const char *buf, uint32_t len)
{
    if (!board.i2c_open)
        return BCM2835_I2C_REASON_ERROR_DATA;
    return DEV_HARDWARE_I2C_write(buf, len) == 0 ? BCM2835_I2C_REASON_OK : BCM2835_I2C_REASON_ERROR_NACK;
}

// The kernel's driver owns the bus clock (ostrel_board_i2c_clock_refusal).
void bcm2835_i2c_set_baudrate(uint32_t) {}
void bcm2835_i2c_setClockDivider(uint16_t) {}

void bcm2835_i2c_end(void)
{
    close_i2c();
}

int bcm2835_spi_begin(void)
{
    return open_spi_or_say();
}

void bcm2835_spi_set_speed_hz(uint32_t speed_hz)
{
    open_spi();
    if (DEV_HARDWARE_SPI_setSpeed(speed_hz) < 0)
        say(std::string(spi_device()) + ": the clock cannot be set to " + std::to_string(speed_hz) +
            " Hz: " + std::strerror(errno));
}

// spidev frames every transfer with its own chip select (see Board).
void bcm2835_spi_chipSelect(uint8_t) {}

// In pieces of spidev's default buffer size; the controller takes each byte
// by itself, so a chip select released between pieces loses nothing.
void bcm2835_spi_writenb(const char *buf, uint32_t len)
{
    constexpr uint32_t kPiece = 4096;
    open_spi();
    std::vector<uint8_t> piece;
    for (uint32_t at = 0; at < len; at += kPiece) {
        piece.assign(buf + at, buf + std::min(len, at + kPiece));
        if (DEV_HARDWARE_SPI_Transfer(piece.data(), static_cast<uint32_t>(piece.size())) < 0 &&
            !board.told_transfer_failed) {
            board.told_transfer_failed = true;
            say(std::string(spi_device()) + ": a transfer failed: " + std::strerror(errno));
        }
    }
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

// spidev takes any clock but 0 and runs at the fastest the controller
// reaches that is not above it.
const char *ostrel_board_spi_clock_refusal(uint32_t hz)
{
    return hz == 0 ? "spidev takes no clock of 0 Hz" : nullptr;
}

// The controller's divider is the kernel's business.
uint32_t ostrel_board_spi_rate(uint32_t hz)
{
    return hz;
}

// The kernel sets the bus clock from the device tree at boot; this board can
// only tell whether it already is the rate asked for. The adapter's clock is
// a 4-byte big-endian cell of its device-tree node, where it has one.
uint32_t ostrel_board_i2c_rate(void)
{
    return adapter_clock(adapter_name());
}

const char *ostrel_board_i2c_clock_refusal(uint32_t hz)
{
    static std::string why;
    const std::string adapter = adapter_name();
    const uint32_t now = adapter_clock(adapter);
    const bool known = now != 0;
    if (known && now == hz)
        return nullptr;
    why = "the kernel sets it";
    if (known)
        why += " (" + adapter + " runs at " + std::to_string(now) + " Hz)";
    why += ": put dtparam=i2c_arm_baudrate=" + std::to_string(hz) + " in config.txt and reboot";
    return why.c_str();
}

} // extern "C"
