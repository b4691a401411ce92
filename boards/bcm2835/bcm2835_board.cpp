// The board interface over the bcm2835 library: the only code that calls it.
// It maps the SoC's registers through /dev/mem (root) or /dev/gpiomem, so it
// starts only on a Pi whose SoC it knows (pi_check.h). The library divides
// by a fixed 250 MHz; the dividers here come from the core clock the
// firmware reports (mailbox.h).
#include <bcm2835.h>
#include <sys/mman.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "board_interface.h"
#include "board_list.h"
#include "bsc_clock.h"
#include "mailbox.h"
#include "pi_check.h"
#include "sleep.h"

namespace ostrel::board {

namespace {

constexpr std::array<uint8_t, 7> kBusPins{2, 3, 7, 8, 9, 10, 11};

std::string hex(uint8_t address)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02x", address);
    return text;
}

class Bcm2835I2c final : public I2cDevice {
public:
    Bcm2835I2c(const I2cConfig &config, uint32_t core_hz, uint8_t &bus_address, uint32_t &bus_hz)
        : config_(config), core_hz_(core_hz), bus_address_(bus_address), bus_hz_(bus_hz)
    {
    }

    Status write(std::span<const uint8_t> bytes) override
    {
        // The master is shared: each write names its own device.
        if (bus_address_ != config_.address) {
            bcm2835_i2c_setSlaveAddress(config_.address);
            bus_address_ = config_.address;
        }
        switch (bcm2835_i2c_write(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()))) {
        case BCM2835_I2C_REASON_OK: return {};
        case BCM2835_I2C_REASON_ERROR_NACK: return Status::failed("no acknowledge at " + hex(config_.address));
        case BCM2835_I2C_REASON_ERROR_CLKT: return Status::failed("the clock was held low too long at " + hex(config_.address));
        default: return Status::failed("not every byte was sent to " + hex(config_.address));
        }
    }

    Status set_clock(uint32_t hz) override
    {
        if (std::string why = bsc::clock_refusal("BSC", core_hz_, hz); !why.empty())
            return Status::failed(why);
        const uint16_t divider = static_cast<uint16_t>(bsc::divider_for(core_hz_, hz));
        bcm2835_i2c_setClockDivider(divider);
        bus_hz_ = bsc::rate_of(core_hz_, divider);
        return {};
    }

    uint32_t clock() const override { return bus_hz_; }
    const I2cConfig &config() const override { return config_; }

private:
    I2cConfig config_;
    uint32_t core_hz_;
    uint8_t &bus_address_;
    uint32_t &bus_hz_;
};

class Bcm2835Spi final : public SpiDevice {
public:
    Bcm2835Spi(const SpiConfig &config, uint32_t core_hz) : config_(config), core_hz_(core_hz), dc_(config.dc_level) {}

    Status write(std::span<const uint8_t> bytes, bool dc) override
    {
        if (bytes.empty())
            return {};
        if (dc_ != (dc ? 1 : 0)) {
            bcm2835_gpio_write(static_cast<uint8_t>(config_.dc_pin), dc ? HIGH : LOW);
            dc_ = dc ? 1 : 0;
        }
        bcm2835_gpio_write(static_cast<uint8_t>(config_.cs_pin), LOW);
        bcm2835_spi_writenb(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        bcm2835_gpio_write(static_cast<uint8_t>(config_.cs_pin), HIGH);
        return {};
    }

    Status transfer(std::span<uint8_t> bytes) override
    {
        char *p = reinterpret_cast<char *>(bytes.data());
        bcm2835_spi_transfern(p, static_cast<uint32_t>(bytes.size()));
        return {};
    }

    Status set_clock(uint32_t hz) override
    {
        if (std::string why = bsc::clock_refusal("SPI0", core_hz_, hz); !why.empty())
            return Status::failed(why);
        const uint16_t divider = static_cast<uint16_t>(bsc::divider_for(core_hz_, hz));
        bcm2835_spi_setClockDivider(divider);
        hz_ = spi0::rate_of(core_hz_, divider);
        return {};
    }

    uint32_t clock() const override { return hz_; }
    const SpiConfig &config() const override { return config_; }

private:
    SpiConfig config_;
    uint32_t core_hz_;
    int dc_;
    uint32_t hz_ = 0;
};

class Bcm2835Board final : public Board {
public:
    ~Bcm2835Board() override { stop(); }

    const char *name() const override { return "bcm2835"; }

    std::string describe() const override
    {
        return model_ + ", core clock " + std::to_string(core_hz_ / 1000000) + " MHz" +
               (core_read_ ? "" : " (assumed: " + core_note_ + ")");
    }

    Status start(unsigned) override
    {
        if (started_)
            return {};
        std::ifstream in("/proc/device-tree/compatible", std::ios::binary);
        const std::string compatible{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (const std::string refusal = ::board::bcm2835_refusal(compatible); !refusal.empty())
            return Status::failed("bcm2835: " + refusal);
        std::ifstream model_file("/proc/device-tree/model");
        std::getline(model_file, model_, '\0');
        if (model_.empty())
            model_ = "Raspberry Pi";
        // Where the firmware cannot be asked, the fastest this model's core
        // runs: a bus is then never faster than asked.
        core_hz_ = firmware_core_clock(core_note_);
        core_read_ = core_hz_ != 0;
        if (!core_read_)
            core_hz_ = ::board::highest_core_hz(compatible);
        if (!bcm2835_init())
            return Status::failed("bcm2835: the library cannot start (it needs /dev/gpiomem, or /dev/mem as root)");
        for (size_t i = 0; i < kBusPins.size(); i++)
            functions_[i] = function_of(kBusPins[i]);
        bus_address_ = 0xFF;
        // The divider the firmware or the kernel left; without root only the
        // GPIO registers are mapped (/dev/gpiomem), the others are MAP_FAILED.
        const bool bsc_mapped = bcm2835_bsc1 != nullptr && bcm2835_bsc1 != MAP_FAILED;
        i2c_hz_ = bsc_mapped
                      ? bsc::rate_of(core_hz_, static_cast<uint16_t>(bcm2835_peri_read(bcm2835_bsc1 + BCM2835_BSC_DIV / 4)))
                      : 0;
        started_ = true;
        return {};
    }

    void stop() override
    {
        if (!started_)
            return;
        started_ = false;
        // Not bcm2835_i2c_end or _spi_end: they make the pins inputs, and the
        // kernel's buses would be dead until a reboot.
        for (size_t i = 0; i < kBusPins.size(); i++)
            if (function_of(kBusPins[i]) != functions_[i])
                bcm2835_gpio_fsel(kBusPins[i], functions_[i]);
        bcm2835_close();
    }

    Status pin_mode(unsigned pin, PinMode mode) override
    {
        if (Status s = valid(pin); !s)
            return s;
        bcm2835_gpio_fsel(static_cast<uint8_t>(pin), mode == PinMode::Output ? BCM2835_GPIO_FSEL_OUTP : BCM2835_GPIO_FSEL_INPT);
        return {};
    }
    Status pin_write(unsigned pin, bool high) override
    {
        if (Status s = valid(pin); !s)
            return s;
        bcm2835_gpio_write(static_cast<uint8_t>(pin), high ? HIGH : LOW);
        return {};
    }
    Status pin_read(unsigned pin, bool &high) override
    {
        if (Status s = valid(pin); !s)
            return s;
        high = bcm2835_gpio_lev(static_cast<uint8_t>(pin)) == HIGH;
        return {};
    }
    bool spi_frames_cs(unsigned, unsigned) const override { return false; }

    void delay_ms(uint32_t ms) override { delay_us(static_cast<uint64_t>(ms) * 1000u); }

    // The library's delay busy-waits the last 200 us, exact for short waits;
    // its sleep overflows above a second and no stop request ends it.
    void delay_us(uint64_t us) override
    {
        if (us <= 1000)
            bcm2835_delayMicroseconds(us);
        else
            sleep_us(us);
    }

    uint64_t time_us() override { return started_ ? bcm2835_st_read() : monotonic_us(); }

    Status open_i2c(const I2cConfig &config, std::unique_ptr<I2cDevice> &out) override
    {
        out.reset();
        if (config.bus != 1)
            return Status::failed("bcm2835: I2C bus " + std::to_string(config.bus) + " is not on the header: use bus 1");
        if (!started_ || !bcm2835_i2c_begin())
            return Status::failed("the I2C controller cannot be reached: run as root (sudo)");
        out = std::make_unique<Bcm2835I2c>(config, core_hz_, bus_address_, i2c_hz_);
        return {};
    }

    Status open_spi(const SpiConfig &config, std::unique_ptr<SpiDevice> &out) override
    {
        out.reset();
        if (config.bus != 0)
            return Status::failed("bcm2835: SPI bus " + std::to_string(config.bus) + " is not driven here: use bus 0");
        if (!started_ || !bcm2835_spi_begin())
            return Status::failed("the SPI controller cannot be reached: run as root (sudo)");
        // The device frames its writes with its own CS line; the master
        // would assert CE0 for each transfer. Mode 0, most significant bit
        // first, is how bcm2835_spi_begin leaves it.
        bcm2835_spi_chipSelect(BCM2835_SPI_CS_NONE);
        bcm2835_gpio_fsel(static_cast<uint8_t>(config.cs_pin), BCM2835_GPIO_FSEL_OUTP);
        auto device = std::make_unique<Bcm2835Spi>(config, core_hz_);
        if (Status s = device->set_clock(config.hz); !s)
            return s;
        out = std::move(device);
        return {};
    }

private:
    static uint8_t function_of(uint8_t pin)
    {
        const uint32_t word = bcm2835_peri_read(bcm2835_gpio + BCM2835_GPFSEL0 / 4 + pin / 10);
        return static_cast<uint8_t>((word >> ((pin % 10) * 3)) & 7);
    }
    // The SoC's GPIO 0 to 53, once the registers are mapped.
    Status valid(unsigned pin) const
    {
        if (!started_)
            return Status::failed("bcm2835: the board is not started");
        if (pin > 53)
            return Status::failed("bcm2835: there is no GPIO " + std::to_string(pin));
        return {};
    }

    bool started_ = false;
    std::string model_;
    uint32_t core_hz_ = bsc::kPi2CoreHz;
    bool core_read_ = false;
    std::string core_note_;
    std::array<uint8_t, kBusPins.size()> functions_{};
    uint8_t bus_address_ = 0xFF;
    uint32_t i2c_hz_ = 0;
};

} // namespace

std::unique_ptr<Board> make_bcm2835_board()
{
    return std::make_unique<Bcm2835Board>();
}

} // namespace ostrel::board
