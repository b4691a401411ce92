// The controller's 4-wire SPI framing: no control bytes, no address, no
// acknowledge; the D/C line says whether a byte is a command or display
// data, and a write has no cost beyond its bytes but that of changing D/C.
#include <cstdint>

#include "DEV_Config.h"
#include "oled_transport.h"

namespace oled {

namespace {

// Eight clocks a byte.
constexpr uint32_t kByteBits = 8;

// Changing D/C ends one write and starts the next: the pin writes and a new
// transfer take about a byte's time at the clocks this panel runs at, so a
// run is not split to save less than that.
constexpr uint32_t kDcChangeBits = kByteBits;

constexpr uint32_t part_bits(size_t bytes)
{
    return bytes == 0 ? 0 : kDcChangeBits + kByteBits * static_cast<uint32_t>(bytes);
}

class SpiTransport final : public Transport {
public:
    void command_byte(uint8_t command) override { DEV_SPI_Write_DC(&command, 1, 0); }
    void data_byte(uint8_t data) override { DEV_SPI_Write_DC(&data, 1, 1); }

    uint32_t cost(size_t commands, size_t data) const override { return part_bits(commands) + part_bits(data); }

    // Nothing can be refused on SPI.
    bool send(std::span<const uint8_t> commands, std::span<const uint8_t> data) override
    {
        DEV_SPI_Write_DC(commands.data(), static_cast<uint32_t>(commands.size()), 0);
        DEV_SPI_Write_DC(data.data(), static_cast<uint32_t>(data.size()), 1);
        return true;
    }
};

} // namespace

Transport &spi_transport()
{
    static SpiTransport spi;
    return spi;
}

} // namespace oled
