// How commands and display data travel to the controller. The planner decides
// what goes (command bytes; runs of data at the address those commands set)
// and, from the bus's prices, how the bytes are grouped; a transport frames
// each write for its bus and reports whether it arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace oled {

// What a bus charges, in bit times. Over I2C a write is start, address and
// stop (11) plus 9 per byte; a byte goes either as a Co = 1 pair (its control
// byte and itself, 18) or in the write's one closing stream (9, behind a
// control byte of 9). Over SPI a byte is 8 clocks and a change of the D/C
// line is priced as a byte; there are no pairs.
struct Prices {
    uint32_t write;       // a write's own cost
    uint32_t stream;      // what starts a stream of bytes of one kind
    uint32_t stream_byte; // a byte in a stream
    uint32_t pair_byte;   // a byte as a pair of its own; 0: the bus has none
};

// Bytes of one kind in a write: command or display data, as pairs (any
// number of them, first) or as the write's closing stream (at most one).
struct Piece {
    const uint8_t *bytes;
    uint16_t count;
    bool data;
    bool paired;
};

class Transport {
public:
    virtual ~Transport() = default;

    // One command or display-data byte as a write of its own, whose arrival
    // is not reported: the traffic of the byte-at-a-time display.
    virtual void command_byte(uint8_t command) = 0;
    virtual void data_byte(uint8_t data) = 0;

    virtual const Prices &prices() const = 0;

    // One write: the paired pieces first, then at most one stream. True when
    // it was acknowledged (always over SPI, which cannot refuse).
    virtual bool write(std::span<const Piece> pieces) = 0;

    // Commands as one stream of their own; true when acknowledged.
    bool send_commands(std::span<const uint8_t> commands)
    {
        const Piece p{commands.data(), static_cast<uint16_t>(commands.size()), false, false};
        return write({&p, 1});
    }
};

// Where a transport's writes go: one I2C write of these bytes after the
// address, or one SPI transfer with D/C high for data. True when
// acknowledged. The device layer is one link; a panel on a device of its own
// brings its own.
class Link {
public:
    virtual ~Link() = default;
    virtual bool write(std::span<const uint8_t> bytes, bool data) = 0;
};

// The controller's I2C framing over a link, which must outlive it.
class I2cTransport final : public Transport {
public:
    explicit I2cTransport(Link &link) : link_(link) {}
    void command_byte(uint8_t command) override;
    void data_byte(uint8_t data) override;
    const Prices &prices() const override;
    bool write(std::span<const Piece> pieces) override;

private:
    Link &link_;
    uint8_t buffer_[2 * 2048 + 64]; // the longest write: a frame's data as pairs, and its commands
};

// The controller's 4-wire SPI framing over a link, which must outlive it.
class SpiTransport final : public Transport {
public:
    explicit SpiTransport(Link &link) : link_(link) {}
    void command_byte(uint8_t command) override;
    void data_byte(uint8_t data) override;
    const Prices &prices() const override;
    bool write(std::span<const Piece> pieces) override;

private:
    Link &link_;
};

// The transport of the bus the device layer opened.
Transport &transport();

// The device layer's transports of each bus.
Transport &i2c_transport();
Transport &spi_transport();

} // namespace oled
