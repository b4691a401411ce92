// The OLED module strapped for 4-wire SPI: its controller takes each byte of
// the SPI0 master while CS is low, as display data when D/C is high at that
// byte, else as a command. Strapped so, it is not on the I2C bus (the board
// attaches it to one bus or the other).
#pragma once

#include "gpio.h"
#include "oled_module.h"
#include "sh1107.h"
#include "spi_master.h"

namespace sim {

class OledSpi : public SpiDevice {
public:
    OledSpi(const Gpio &gpio, Sh1107 &chip) : gpio_(gpio), chip_(chip) {}

    void clock_in(uint8_t byte) override
    {
        if (!gpio_.level(OledModule::kPinCs))
            chip_.serial_byte(byte, gpio_.level(OledModule::kPinDc));
    }

private:
    const Gpio &gpio_;
    Sh1107 &chip_;
};

} // namespace sim
