// How commands and display data travel to the controller. The driver decides
// what goes (command bytes; a run of data at the page and column those
// commands set); a transport frames it for its bus, says what that costs and
// reports whether it arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace oled {

class Transport {
public:
    virtual ~Transport() = default;

    // One command or display-data byte as a write of its own, whose arrival
    // is not reported: the traffic of the byte-at-a-time display.
    virtual void command_byte(uint8_t command) = 0;
    virtual void data_byte(uint8_t data) = 0;

    // Bit times on the bus of `commands` command bytes followed by `data`
    // display-data bytes, framed the cheapest way send() knows. 0 for nothing.
    virtual uint32_t cost(size_t commands, size_t data) const = 0;

    // Sends the commands, then the data, framed as cost() counts them.
    // True when every write was acknowledged; stops at the first that was not.
    virtual bool send(std::span<const uint8_t> commands, std::span<const uint8_t> data) = 0;
};

// Where a transport's framed writes go when they are not the device layer's
// (a panel handle's own bus device). True when acknowledged; on SPI when the
// bus took them.
class I2cWriter {
public:
    virtual ~I2cWriter() = default;
    virtual bool write(std::span<const uint8_t> bytes) = 0;
};
class SpiWriter {
public:
    virtual ~SpiWriter() = default;
    virtual bool write(std::span<const uint8_t> bytes, bool data) = 0;
};

// The transport of the bus the device layer opened.
Transport &transport();

// The transports of each bus.
Transport &i2c_transport();
Transport &spi_transport();

// The same framings over a writer of the caller's, which must outlive them.
std::unique_ptr<Transport> i2c_transport(I2cWriter &writer);
std::unique_ptr<Transport> spi_transport(SpiWriter &writer);

} // namespace oled
