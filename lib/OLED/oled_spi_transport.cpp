// The controller's 4-wire SPI framing: no control bytes, no address, no
// acknowledge; the D/C line says whether a byte is a command or display
// data, and a write has no cost beyond its bytes but that of changing D/C.
#include <cstdint>

#include "DEV_Config.h"
#include "oled_transport.h"

namespace oled {

namespace {

// Changing D/C ends one transfer and starts the next: the pin writes and a
// new transfer take about a byte's time at the clocks this panel runs at, so
// a run is not split to save less than that. Eight clocks a byte.
constexpr Prices kSpiPrices{0, 8, 8, 0};

// The device layer as a link: nothing can be refused on SPI.
class DeviceSpi final : public Link {
public:
    bool write(std::span<const uint8_t> bytes, bool data) override
    {
        DEV_SPI_Write_DC(bytes.data(), static_cast<uint32_t>(bytes.size()), data ? 1 : 0);
        return true;
    }
};

} // namespace

void SpiTransport::command_byte(uint8_t command)
{
    link_.write({&command, 1}, false);
}

void SpiTransport::data_byte(uint8_t data)
{
    link_.write({&data, 1}, true);
}

const Prices &SpiTransport::prices() const
{
    return kSpiPrices;
}

// Each piece is one transfer at its D/C level; there are no pairs to frame.
bool SpiTransport::write(std::span<const Piece> pieces)
{
    for (const Piece &p : pieces)
        if (!link_.write({p.bytes, p.count}, p.data))
            return false;
    return true;
}

Transport &spi_transport()
{
    static DeviceSpi device;
    static SpiTransport spi(device);
    return spi;
}

} // namespace oled
