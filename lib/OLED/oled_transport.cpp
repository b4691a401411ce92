#include "oled_transport.h"

#include <cstring>

#include "DEV_Config.h"

namespace oled {

namespace {

// The controller's I2C framing: every byte after the address is a control
// byte and what it announces. Co = 1: one byte follows, then another control
// byte; Co = 0: all bytes up to the stop are of the kind D/C says.
constexpr uint8_t kCommandStream = 0x00; // Co = 0, D/C = 0
constexpr uint8_t kDataStream = 0x40;    // Co = 0, D/C = 1
constexpr uint8_t kOneCommand = 0x80;    // Co = 1, D/C = 0
constexpr uint8_t kOneData = 0xC0;       // Co = 1, D/C = 1

// Start, address and stop; then 9 bit times a byte with its acknowledge.
constexpr Prices kI2cPrices{1 + 9 + 1, 9, 9, 18};

// The device layer as a link: I2C writes go to the address it opened.
class DeviceI2c final : public Link {
public:
    bool write(std::span<const uint8_t> bytes, bool) override
    {
        return DEV_I2C_Write_nByte(bytes.data(), static_cast<uint32_t>(bytes.size())) == 0;
    }
};

} // namespace

void I2cTransport::command_byte(uint8_t command)
{
    const uint8_t w[] = {kCommandStream, command};
    link_.write(w, false);
}

void I2cTransport::data_byte(uint8_t data)
{
    const uint8_t w[] = {kDataStream, data};
    link_.write(w, true);
}

const Prices &I2cTransport::prices() const
{
    return kI2cPrices;
}

bool I2cTransport::write(std::span<const Piece> pieces)
{
    size_t n = 0;
    for (const Piece &p : pieces) {
        if (p.paired) {
            const uint8_t control = p.data ? kOneData : kOneCommand;
            for (uint16_t i = 0; i < p.count; i++) {
                buffer_[n++] = control;
                buffer_[n++] = p.bytes[i];
            }
        } else {
            buffer_[n++] = p.data ? kDataStream : kCommandStream;
            std::memcpy(buffer_ + n, p.bytes, p.count);
            n += p.count;
        }
    }
    return link_.write({buffer_, n}, false);
}

Transport &i2c_transport()
{
    static DeviceI2c device;
    static I2cTransport i2c(device);
    return i2c;
}

Transport &transport()
{
    return DEV_Panel_Bus() == DEV_BUS_SPI ? spi_transport() : i2c_transport();
}

} // namespace oled
