// The OLED module as wired to the Pi: an SH1107 whose reset, chip select and
// D/C are GPIO lines; strapped for I2C (here) it is on the I2C bus, D/C its
// address select (SA0) unless the module's address is strapped on the board.
// Strapped for SPI, see oled_spi.h. How the glass is wired to the controller
// (a COM line other than 0 at the top, mirrored) is the chip's Wiring.
#pragma once

#include "gpio.h"
#include "i2c_bus.h"
#include "sh1107.h"

namespace sim {

// The GPIOs a module's lines are wired to, and its address strap.
struct ModulePins {
    int rst = 27;
    int dc = 25;
    int cs = 8;
    int address = -1; // 0x3C or 0x3D strapped; -1: chosen by D/C (SA0)
};

class OledModule : public I2cDevice {
public:
    static constexpr int kPinCs = 8;
    static constexpr int kPinRst = 27;
    static constexpr int kPinDc = 25;

    explicit OledModule(const Gpio &gpio, ModulePins pins = {}) : gpio_(gpio), pins_(pins) { pins_changed(); }

    void rewire(const ModulePins &pins)
    {
        pins_ = pins;
        pins_changed();
    }
    const ModulePins &pins() const { return pins_; }
    bool uses_pin(int pin) const { return pin == pins_.rst || pin == pins_.dc || pin == pins_.cs; }

    // Follows RES: call whenever a pin may have changed.
    void pins_changed() { chip_.set_reset(!gpio_.level(pins_.rst)); }

    bool answers(uint8_t address) const override
    {
        if (gpio_.level(pins_.cs))
            return false;
        if (pins_.address >= 0)
            return address == pins_.address;
        return address == (gpio_.level(pins_.dc) ? 0x3D : 0x3C);
    }

    bool write(std::span<const uint8_t> bytes) override { return chip_.write(bytes); }

    // Its SPI side: chip select low, D/C high for display data.
    bool selected() const { return !gpio_.level(pins_.cs); }
    bool dc_high() const { return gpio_.level(pins_.dc); }

    Sh1107 &chip() { return chip_; }
    const Sh1107 &chip() const { return chip_; }

private:
    const Gpio &gpio_;
    ModulePins pins_;
    Sh1107 chip_;
};

} // namespace sim
