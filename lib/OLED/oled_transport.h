// How commands and display data travel to the controller. The driver decides
// what goes (command bytes; a run of data at the page and column those
// commands set); a transport frames it for its bus, says what that costs and
// reports whether it arrived.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The transport of the bus the device layer opened.
Transport &transport();

} // namespace oled
