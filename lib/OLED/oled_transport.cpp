#include "oled_transport.h"

#include <algorithm>
#include <vector>

#include "DEV_Config.h"

namespace oled {

namespace {

// The controller's I2C framing: every byte after the address is a control
// byte and what it announces. Co = 1: one byte follows, then another control
// byte; Co = 0: all bytes up to the stop are of the kind D/C says.
constexpr uint8_t kCommandStream = 0x00; // Co = 0, D/C = 0
constexpr uint8_t kDataStream = 0x40;    // Co = 0, D/C = 1
constexpr uint8_t kOneCommand = 0x80;    // Co = 1, D/C = 0

// Start, the address and every byte with its acknowledge bit, stop.
constexpr uint32_t write_bits(size_t bytes)
{
    return static_cast<uint32_t>(1 + 9 * (1 + bytes) + 1);
}

// Over the device layer's writes (writer null), or a writer of the caller's.
class I2cTransport final : public Transport {
public:
    explicit I2cTransport(I2cWriter *writer = nullptr) : writer_(writer) {}

    void command_byte(uint8_t command) override { one_byte(command, kCommandStream); }
    void data_byte(uint8_t data) override { one_byte(data, kDataStream); }

    uint32_t cost(size_t commands, size_t data) const override
    {
        if (data == 0)
            return commands == 0 ? 0 : write_bits(1 + commands);
        if (commands == 0)
            return write_bits(1 + data);
        return std::min(paired(commands, data), write_bits(1 + commands) + write_bits(1 + data));
    }

    bool send(std::span<const uint8_t> commands, std::span<const uint8_t> data) override
    {
        buffer_.clear();
        if (!data.empty() && !commands.empty() &&
            paired(commands.size(), data.size()) <= write_bits(1 + commands.size()) + write_bits(1 + data.size())) {
            // Few commands: each as a Co = 1 pair in front of the data.
            for (uint8_t c : commands) {
                buffer_.push_back(kOneCommand);
                buffer_.push_back(c);
            }
            return stream(kDataStream, data);
        }
        if (!commands.empty() && !stream(kCommandStream, commands))
            return false;
        buffer_.clear();
        return data.empty() || stream(kDataStream, data);
    }

private:
    // Commands as Co = 1 pairs, then the data stream: one write.
    static uint32_t paired(size_t commands, size_t data) { return write_bits(2 * commands + 1 + data); }

    // Appends a Co = 0 stream of bytes to the buffer and writes it.
    bool stream(uint8_t control, std::span<const uint8_t> bytes)
    {
        buffer_.push_back(control);
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        if (writer_)
            return writer_->write(buffer_);
        return DEV_I2C_Write_nByte(buffer_.data(), static_cast<uint32_t>(buffer_.size())) == 0;
    }

    void one_byte(uint8_t byte, uint8_t control)
    {
        if (!writer_) {
            I2C_Write_Byte(byte, control);
            return;
        }
        const uint8_t pair[] = {control, byte};
        writer_->write(pair);
    }

    I2cWriter *writer_;
    std::vector<uint8_t> buffer_;
};

} // namespace

Transport &i2c_transport()
{
    static I2cTransport i2c;
    return i2c;
}

std::unique_ptr<Transport> i2c_transport(I2cWriter &writer)
{
    return std::make_unique<I2cTransport>(&writer);
}

Transport &transport()
{
    return DEV_Panel_Bus() == DEV_BUS_SPI ? spi_transport() : i2c_transport();
}

} // namespace oled
