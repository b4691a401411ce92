/*
 * Drives a spidev device through ioctl calls on one open descriptor. Beginning opens the device,
 * sets the word size, then applies mode, clock and pause through the setters a caller may also use
 * later. The mode setters edit a kept set of bits and send the whole low byte, so earlier settings
 * go out again with each change. Clock and pause also land in the shared transfer record, which
 * both transfers complete with length and buffers before submitting it.
 */
#include "dev_hardware_SPI.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

HARDWARE_SPI hardware_SPI;
struct spi_ioc_transfer tr;

namespace {

uint8_t bits = 8;

// The record's buffer fields are 64 bits wide on every system: the whole
// address goes in, so a buffer above 4 GiB is reached too.
__u64 address_of(const void *p)
{
    return static_cast<__u64>(reinterpret_cast<uintptr_t>(p));
}

int write_mode()
{
    uint8_t m = static_cast<uint8_t>(hardware_SPI.mode & 0xFF);
    return ioctl(hardware_SPI.fd, SPI_IOC_WR_MODE, &m) == -1 ? -1 : 1;
}

void set_mode_bits(uint16_t set) { hardware_SPI.mode = static_cast<uint16_t>(hardware_SPI.mode | set); }
void clear_mode_bits(uint16_t clear) { hardware_SPI.mode = static_cast<uint16_t>(hardware_SPI.mode & ~clear); }

void open_device(const char *SPI_device)
{
    hardware_SPI.fd = open(SPI_device, O_RDWR);
    if (hardware_SPI.fd < 0) {
        perror("Failed to open SPI device.\n");
        // Callers get no result to test, so everything after this call may count on an open
        // descriptor.
        exit(1);
    }
}

// Word size 8 written and read back; whether the driver took it shows in bits.
void negotiate_word_size()
{
    ioctl(hardware_SPI.fd, SPI_IOC_WR_BITS_PER_WORD, &bits);
    ioctl(hardware_SPI.fd, SPI_IOC_RD_BITS_PER_WORD, &bits);
}

} // namespace

extern "C" {

void DEV_HARDWARE_SPI_begin(const char *SPI_device)
{
    open_device(SPI_device);
    hardware_SPI.mode = 0;
    negotiate_word_size();
    tr.bits_per_word = bits;

    DEV_HARDWARE_SPI_Mode(SPI_MODE0);
    DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_LOW);
    DEV_HARDWARE_SPI_SetBitOrder(SPI_BIT_ORDER_MSBFIRST);
    DEV_HARDWARE_SPI_setSpeed(20000000);
    DEV_HARDWARE_SPI_SetDataInterval(0);
}

void DEV_HARDWARE_SPI_beginSet(const char *SPI_device, SPIMode mode, uint32_t speed)
{
    hardware_SPI.mode = 0;
    open_device(SPI_device);
    // This sets the device's word size but not the record's; spidev uses the device's own setting
    // where tr.bits_per_word is 0.
    negotiate_word_size();

    DEV_HARDWARE_SPI_Mode(mode);
    DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_LOW);
    DEV_HARDWARE_SPI_setSpeed(speed);
    DEV_HARDWARE_SPI_SetDataInterval(0);
}

void DEV_HARDWARE_SPI_end(void)
{
    hardware_SPI.mode = 0;
    if (close(hardware_SPI.fd) != 0)
        perror("Failed to close SPI device.\n");
}

int DEV_HARDWARE_SPI_setSpeed(uint32_t speed)
{
    const uint32_t previous = hardware_SPI.speed;
    hardware_SPI.speed = speed;
    // The read-back replaces speed with the rate the driver reports, so both copies below hold
    // that rate and not the request. tr.speed_hz changes only once both calls succeed.
    if (ioctl(hardware_SPI.fd, SPI_IOC_WR_MAX_SPEED_HZ, &speed) == -1 ||
        ioctl(hardware_SPI.fd, SPI_IOC_RD_MAX_SPEED_HZ, &speed) == -1) {
        hardware_SPI.speed = previous;
        return -1;
    }
    hardware_SPI.speed = speed;
    tr.speed_hz = speed;
    return 1;
}

int DEV_HARDWARE_SPI_Mode(SPIMode mode)
{
    // The mask drops the two clock-mode bits and the high byte before the new value goes in: 0x08
    // (LSB first) with SPI_MODE3 gives 0x0B.
    hardware_SPI.mode = static_cast<uint16_t>((hardware_SPI.mode & 0xFC) | mode);
    return write_mode();
}

int DEV_HARDWARE_SPI_CSEN(SPICSEN EN)
{
    if (EN == ENABLE)
        set_mode_bits(SPI_NO_CS);
    else
        clear_mode_bits(SPI_NO_CS);
    return write_mode();
}

int DEV_HARDWARE_SPI_ChipSelect(SPIChipSelect CS_Mode)
{
    switch (CS_Mode) {
    case SPI_CS_Mode_HIGH:
        set_mode_bits(SPI_CS_HIGH);
        clear_mode_bits(SPI_NO_CS);
        break;
    case SPI_CS_Mode_LOW:
        clear_mode_bits(SPI_CS_HIGH);
        clear_mode_bits(SPI_NO_CS);
        break;
    case SPI_CS_Mode_NONE:
        // SPI_CS_HIGH stays as it was, since this case picks no polarity.
        set_mode_bits(SPI_NO_CS);
        break;
    }
    return write_mode();
}

int DEV_HARDWARE_SPI_SetBitOrder(SPIBitOrder Order)
{
    if (Order == SPI_BIT_ORDER_LSBFIRST)
        set_mode_bits(SPI_LSB_FIRST);
    else if (Order == SPI_BIT_ORDER_MSBFIRST)
        clear_mode_bits(SPI_LSB_FIRST);
    return write_mode();
}

int DEV_HARDWARE_SPI_SetBusMode(BusMode mode)
{
    if (mode == SPI_3WIRE_Mode)
        set_mode_bits(SPI_3WIRE);
    else if (mode == SPI_4WIRE_Mode)
        clear_mode_bits(SPI_3WIRE);
    return write_mode();
}

void DEV_HARDWARE_SPI_SetDataInterval(uint16_t us)
{
    hardware_SPI.delay = us;
    tr.delay_usecs = us;
}

uint8_t DEV_HARDWARE_SPI_TransferByte(uint8_t buf)
{
    // tr still holds these addresses after the return, when the arrays are gone; each transfer
    // must therefore set both buffer fields before its ioctl.
    uint8_t rbuf[1];
    uint8_t tbuf[1] = {buf};
    tr.len = 1;
    tr.tx_buf = address_of(tbuf);
    tr.rx_buf = address_of(rbuf);
    // The ioctl gives the number of bytes moved, or -1 on error.
    if (ioctl(hardware_SPI.fd, SPI_IOC_MESSAGE(1), &tr) < 1)
        return 0xFF;
    return rbuf[0];
}

int DEV_HARDWARE_SPI_Transfer(uint8_t *buf, uint32_t len)
{
    tr.len = len;
    tr.tx_buf = address_of(buf);
    tr.rx_buf = address_of(buf);
    if (ioctl(hardware_SPI.fd, SPI_IOC_MESSAGE(1), &tr) < 1)
        return -1;
    return 1;
}

} // extern "C"
