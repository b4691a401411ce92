// The OLED module strapped for 4-wire SPI: its controller takes each byte of
// the SPI0 master while its CS is low, as display data when its D/C is high
// at that byte, else as a command. Strapped so, it is not on the I2C bus (the
// board attaches it to one bus or the other).
#pragma once

#include "oled_module.h"
#include "spi_master.h"

namespace sim {

class OledSpi : public SpiDevice {
public:
    explicit OledSpi(OledModule &module) : module_(module) {}

    void clock_in(uint8_t byte) override
    {
        if (module_.selected())
            module_.chip().serial_byte(byte, module_.dc_high());
    }

private:
    OledModule &module_;
};

} // namespace sim
