// The OLED module as wired to the Pi: an SH1107 whose reset, chip select and
// D/C are GPIO lines; strapped for I2C (here) it is on the I2C bus, D/C its
// address select (SA0). Strapped for SPI, see oled_spi.h.
#pragma once

#include "gpio.h"
#include "i2c_bus.h"
#include "sh1107.h"

namespace sim {

class OledModule : public I2cDevice {
public:
    static constexpr int kPinCs = 8;
    static constexpr int kPinRst = 27;
    static constexpr int kPinDc = 25;

    explicit OledModule(const Gpio &gpio) : gpio_(gpio) { pins_changed(); }

    // Follows RES: call whenever a pin may have changed.
    void pins_changed() { chip_.set_reset(!gpio_.level(kPinRst)); }

    bool answers(uint8_t address) const override
    {
        if (gpio_.level(kPinCs))
            return false;
        return address == (gpio_.level(kPinDc) ? 0x3D : 0x3C);
    }

    bool write(std::span<const uint8_t> bytes) override { return chip_.write(bytes); }

    Sh1107 &chip() { return chip_; }
    const Sh1107 &chip() const { return chip_; }

private:
    const Gpio &gpio_;
    Sh1107 chip_;
};

} // namespace sim
