// The board interface served by the simulated board (simulator/board.h).
// Every board object is a door to the one simulated machine of the process.
#include "board_interface.h"
#include "board_list.h"

#include <string>

#include "board.h"
#include "bsc_clock.h"

namespace ostrel::board {

namespace {

sim::Board &soc() { return sim::Board::instance(); }

// One device address on the shared I2C master. The master keeps a single current address, so two
// of these objects can take turns only because write() compares it with its own first.
class SimI2c final : public I2cDevice {
public:
    explicit SimI2c(const I2cConfig &config) : config_(config), soc_(soc()) {}

    // A frame is thousands of these: the simulated board's short way, inline.
    Status write(std::span<const uint8_t> bytes) override
    {
        // Devices of one bus share its master: each write goes to its own.
        if (soc_.i2c_address() != config_.address) [[unlikely]]
            soc_.i2c_set_address(config_.address);
        // Zero is the acknowledged case; every other result is reported as a missing acknowledge,
        // with the address in the text.
        if (soc_.i2c_write(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size())) == 0)
            [[likely]]
            return {};
        return Status::failed("no acknowledge at " + hex(config_.address));
    }

    Status set_clock(uint32_t hz) override
    {
        // The rate is judged against the core clock before anything is set, so a refused one
        // leaves the bus at its former speed. The clock belongs to the bus: a change here holds
        // for its other devices too.
        if (std::string why = bsc::clock_refusal("BSC", soc().core_hz(), hz); !why.empty())
            return Status::failed(why);
        soc().i2c_set_baudrate(hz);
        return {};
    }

    uint32_t clock() const override { return soc().i2c_hz(); }
    const I2cConfig &config() const override { return config_; }

    // The high four bits pick the first digit and the low four the second: 0x3c gives digits[3]
    // and digits[12], so "0x3c".
    static std::string hex(uint8_t address)
    {
        static const char digits[] = "0123456789abcdef";
        return {'0', 'x', digits[address >> 4], digits[address & 15]};
    }

private:
    I2cConfig config_;
    // Held so that a write need not look the instance up again.
    sim::Board &soc_;
};

// One SPI device that drives its own CS and D/C lines as plain pins around the master's transfers.
class SimSpi final : public SpiDevice {
public:
    // The level in the configuration is taken as what the D/C pin already has. If the two
    // differed, a first write at that level would skip setting the pin.
    explicit SimSpi(const SpiConfig &config) : config_(config), dc_(config.dc_level) {}

    Status write(std::span<const uint8_t> bytes, bool dc) override
    {
        if (bytes.empty())
            return {};
        // The controller samples D/C at the last clock of each byte; changed
        // while no byte is on the way, it holds for the whole write.
        if (dc_ != (dc ? 1 : 0)) {
            soc().write(static_cast<uint8_t>(config_.dc_pin), dc);
            dc_ = dc ? 1 : 0;
        }
        // CS stays low from the first byte to the last, so the whole span is one frame. It is
        // raised only after spi_writenb returns.
        soc().write(static_cast<uint8_t>(config_.cs_pin), 0);
        soc().spi_writenb(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        soc().write(static_cast<uint8_t>(config_.cs_pin), 1);
        return {};
    }

    // Replaces the bytes with those read back. Unlike write(), it touches neither CS nor D/C, so a
    // caller that needs them at some level sets them itself.
    Status transfer(std::span<uint8_t> bytes) override
    {
        if (bytes.size() == 1) {
            bytes[0] = soc().spi_transfer(bytes[0]);
            return {};
        }
        // Sent from a copy, because the reply lands in the same span the caller's bytes came from.
        std::string in(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        soc().spi_transfernb(in.data(), reinterpret_cast<char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        return {};
    }

    Status set_clock(uint32_t hz) override
    {
        if (std::string why = bsc::clock_refusal("SPI0", soc().core_hz(), hz); !why.empty())
            return Status::failed(why);
        soc().spi_set_speed(hz);
        return {};
    }

    uint32_t clock() const override { return soc().spi().hz(); }
    const SpiConfig &config() const override { return config_; }

private:
    SpiConfig config_;
    // The D/C level last driven, 0 or 1, which lets write() skip the pin when nothing changes.
    // Moving the pin through pin_write would leave this value stale.
    int dc_;
};

// Start-up, pins, time and the opening of devices, all passed on to the one simulated machine. The
// object's own state is just whether start() succeeded, which decides if stop() has anything to
// undo.
class SimBoard final : public Board {
public:
    ~SimBoard() override { stop(); }

    const char *name() const override { return "sim"; }

    std::string describe() const override
    {
        const std::string &pi = soc().settings().pi;
        // Only "zero" and "zero2" are spelled out; other settings appear as they are. The clock is
        // cut to whole megahertz, so 250000000 Hz reads as 250 MHz.
        return "simulated Raspberry Pi " + (pi == "zero" ? "Zero" : pi == "zero2" ? "Zero 2" : pi) + " (core clock " +
               std::to_string(soc().core_hz() / 1000000) + " MHz)";
    }

    Status start(unsigned) override
    {
        if (!soc().init())
            return Status::failed("sim: the board was told to fail its start-up (OSTREL_SIM_FAIL=init)");
        started_ = true;
        return {};
    }

    // Does nothing before a successful start() or on a second call, so the destructor can call it
    // after an explicit stop. The buses end and their pins are restored while the machine is still
    // open; close() comes last.
    void stop() override
    {
        if (!started_)
            return;
        started_ = false;
        soc().spi_end();
        soc().i2c_end();
        soc().restore_bus_pins();
        soc().close();
    }

    Status pin_mode(unsigned pin, PinMode mode) override
    {
        soc().fsel(static_cast<uint8_t>(pin), mode == PinMode::Output ? 1 : 0);
        return {};
    }
    Status pin_write(unsigned pin, bool high) override
    {
        soc().write(static_cast<uint8_t>(pin), high);
        return {};
    }
    Status pin_read(unsigned pin, bool &high) override
    {
        high = soc().lev(static_cast<uint8_t>(pin)) != 0;
        return {};
    }
    bool spi_frames_cs(unsigned, unsigned) const override { return false; }

    void delay_ms(uint32_t ms) override { soc().delay(ms); }
    void delay_us(uint64_t us) override { soc().delay_us(us); }
    uint64_t time_us() override { return soc().st_read(); }

    Status open_i2c(const I2cConfig &config, std::unique_ptr<I2cDevice> &out) override
    {
        // Cleared first, so that each failure below leaves the caller with a null device and not
        // an earlier one.
        out.reset();
        if (config.bus != 1)
            return Status::failed("sim: no I2C bus " + std::to_string(config.bus) + ": the simulated board has bus 1");
        if (!soc().i2c_begin())
            return Status::failed("the I2C controller cannot be reached: run as root (sudo)");
        soc().i2c_set_address(config.address);
        out = std::make_unique<SimI2c>(config);
        return {};
    }

    Status open_spi(const SpiConfig &config, std::unique_ptr<SpiDevice> &out) override
    {
        out.reset();
        if (config.bus != 0)
            return Status::failed("sim: no SPI bus " + std::to_string(config.bus) + ": the simulated board has bus 0");
        if (!soc().spi_begin())
            return Status::failed("the SPI controller cannot be reached: run as root (sudo)");
        // The device frames its writes with its own CS line; the master's
        // chip select would assert CE0 for each transfer.
        soc().spi_chip_select(3);
        // SimSpi::write drives this pin by hand, so it has to be an output before the first write.
        soc().fsel(static_cast<uint8_t>(config.cs_pin), 1);
        auto device = std::make_unique<SimSpi>(config);
        // The device is handed over only once its clock is accepted. On a refusal it is destroyed
        // here and out stays null, while the SPI master stays begun until stop().
        if (Status s = device->set_clock(config.hz); !s)
            return s;
        out = std::move(device);
        return {};
    }

private:
    bool started_ = false;
};

} // namespace

std::unique_ptr<Board> make_sim_board()
{
    return std::make_unique<SimBoard>();
}

} // namespace ostrel::board
