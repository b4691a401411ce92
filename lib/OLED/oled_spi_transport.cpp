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

// Over the device layer's writes (writer null), or a writer of the caller's.
class SpiTransport final : public Transport {
public:
    explicit SpiTransport(SpiWriter *writer = nullptr) : writer_(writer) {}

    void command_byte(uint8_t command) override { write({&command, 1}, false); }
    void data_byte(uint8_t data) override { write({&data, 1}, true); }

    uint32_t cost(size_t commands, size_t data) const override { return part_bits(commands) + part_bits(data); }

    // Nothing can be refused on SPI; a writer of the caller's may still
    // find its bus failing.
    bool send(std::span<const uint8_t> commands, std::span<const uint8_t> data) override
    {
        return write(commands, false) && write(data, true);
    }

private:
    bool write(std::span<const uint8_t> bytes, bool data)
    {
        if (!writer_) {
            DEV_SPI_Write_DC(bytes.data(), static_cast<uint32_t>(bytes.size()), data ? 1 : 0);
            return true;
        }
        return bytes.empty() || writer_->write(bytes, data);
    }

    SpiWriter *writer_;
};

} // namespace

Transport &spi_transport()
{
    static SpiTransport spi;
    return spi;
}

std::unique_ptr<Transport> spi_transport(SpiWriter &writer)
{
    return std::make_unique<SpiTransport>(&writer);
}

} // namespace oled
