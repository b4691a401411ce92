// The board interface served by the Linux kernel's own drivers: I2C through
// i2c-dev, GPIO through the GPIO character device or sysfs, SPI through
// spidev, delays through the monotonic clock. Nothing maps the SoC's
// registers, so no root rights are needed: a user in the i2c, spi and gpio
// groups runs the program.
//
// It starts only on a Raspberry Pi (raspberry_pi.h). The devices can be
// named in the environment, for another board and for tests:
// OSTREL_I2C_DEVICE (bus 1's, default /dev/i2c-1), OSTREL_SPI_DEVICE (bus 0
// CE0's, default /dev/spidev0.0) and OSTREL_GPIO_CHIP (see linux_gpio.h).
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "board_interface.h"
#include "board_list.h"
#include "linux_gpio.h"
#include "raspberry_pi.h"
#include "sleep.h"

namespace ostrel::board {

namespace {

const char *from_environment(const char *variable)
{
    const char *chosen = std::getenv(variable);
    return chosen && *chosen ? chosen : nullptr;
}

std::string i2c_path(unsigned bus)
{
    if (const char *chosen = bus == 1 ? from_environment("OSTREL_I2C_DEVICE") : nullptr)
        return chosen;
    return "/dev/i2c-" + std::to_string(bus);
}

// SPI0's chip selects on the header: CE0 is GPIO 8, CE1 GPIO 7.
int kernel_chip_select(unsigned bus, unsigned cs_pin)
{
    if (bus != 0)
        return -1;
    return cs_pin == 8 ? 0 : cs_pin == 7 ? 1 : -1;
}

std::string spi_path(unsigned bus, int ce)
{
    if (const char *chosen = bus == 0 && ce <= 0 ? from_environment("OSTREL_SPI_DEVICE") : nullptr)
        return chosen;
    return "/dev/spidev" + std::to_string(bus) + "." + std::to_string(ce < 0 ? 0 : ce);
}

std::string hex(uint8_t address)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02x", address);
    return text;
}

Status failed(const std::string &line)
{
    return Status::failed("linux board: " + line);
}

// What to do when a bus's device cannot be opened. bus: as raspi-config
// names it; group: the one owning the device; dtparam: what enables it.
std::string advice(const std::string &path, int error, const char *bus, const char *group, const char *dtparam)
{
    std::string line = path + ": " + std::strerror(error);
    if (error == ENOENT)
        line += std::string(": enable ") + bus + " (sudo raspi-config, Interface Options, " + bus + "; or " + dtparam +
                " in config.txt) and reboot";
    else if (error == EACCES || error == EPERM)
        line += std::string(": add yourself to the ") + group + " group (sudo adduser $USER " + group +
                ") and log in again";
    return line;
}

std::string i2c_advice(const std::string &path, int error)
{
    return advice(path, error, "I2C", "i2c", "dtparam=i2c_arm=on");
}

std::string spi_advice(const std::string &path, int error)
{
    return advice(path, error, "SPI", "spi", "dtparam=spi=on");
}

// The adapter's directory in sysfs: /sys/class/i2c-adapter/i2c-N.
std::string adapter_dir(const std::string &path)
{
    return "/sys/class/i2c-adapter/" + path.substr(path.rfind('/') + 1);
}

// The kernel driver bound to address on the adapter, where sysfs tells.
std::string driver_at(const std::string &path, unsigned bus, uint8_t address)
{
    char client[16];
    snprintf(client, sizeof client, "%u-%04x", bus, address);
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(adapter_dir(path) + "/" + client + "/driver", ec);
    return ec ? std::string() : target.filename().string();
}

// The adapter's clock, a 4-byte big-endian cell of its device-tree node,
// where it has one; 0 where not.
uint32_t adapter_clock(const std::string &path)
{
    std::ifstream in(adapter_dir(path) + "/of_node/clock-frequency", std::ios::binary);
    unsigned char cell[4] = {};
    if (!in.read(reinterpret_cast<char *>(cell), sizeof cell))
        return 0;
    return uint32_t(cell[0]) << 24 | uint32_t(cell[1]) << 16 | uint32_t(cell[2]) << 8 | cell[3];
}

class LinuxI2c final : public I2cDevice {
public:
    LinuxI2c(const I2cConfig &config, std::string path, int fd) : config_(config), path_(std::move(path)), fd_(fd) {}
    ~LinuxI2c() override { close(fd_); }

    // The whole buffer is one i2c-dev message: one transaction on the bus.
    Status write(std::span<const uint8_t> bytes) override
    {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0 && static_cast<size_t>(n) == bytes.size())
            return {};
        return failed(path_ + ": no acknowledge at " + hex(config_.address) +
                      (n < 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string()));
    }

    // i2cdetect's way: a write of nothing through the SMBus layer, which the
    // kernel sends as a message of no bytes.
    Status probe() override
    {
        i2c_smbus_ioctl_data quick{};
        quick.read_write = I2C_SMBUS_WRITE;
        quick.size = I2C_SMBUS_QUICK;
        if (ioctl(fd_, I2C_SMBUS, &quick) == 0)
            return {};
        return failed(path_ + ": no acknowledge at " + hex(config_.address) + " (" + std::strerror(errno) + ")");
    }

    // The kernel sets the bus clock from the device tree at boot; this board
    // can only tell whether it already is the rate asked for.
    Status set_clock(uint32_t hz) override
    {
        const uint32_t now = adapter_clock(path_);
        if (now != 0 && now == hz)
            return {};
        const std::string adapter = path_.substr(path_.rfind('/') + 1);
        std::string why = "the kernel sets it";
        if (now != 0)
            why += " (" + adapter + " runs at " + std::to_string(now) + " Hz)";
        return Status::failed(why + ": put dtparam=i2c_arm_baudrate=" + std::to_string(hz) + " in config.txt and reboot");
    }

    uint32_t clock() const override { return adapter_clock(path_); }
    const I2cConfig &config() const override { return config_; }

private:
    I2cConfig config_;
    std::string path_;
    int fd_;
};

class LinuxSpi final : public SpiDevice {
public:
    LinuxSpi(const SpiConfig &config, std::string path, int fd, bool kernel_cs, linux_board::GpioLines *lines)
        : config_(config), path_(std::move(path)), fd_(fd), kernel_cs_(kernel_cs), lines_(lines), dc_(config.dc_level)
    {
    }
    ~LinuxSpi() override { close(fd_); }

    Status write(std::span<const uint8_t> bytes, bool dc) override
    {
        if (bytes.empty())
            return {};
        if (dc_ != (dc ? 1 : 0) && lines_) {
            lines_->write(static_cast<int>(config_.dc_pin), dc);
            dc_ = dc ? 1 : 0;
        }
        if (!kernel_cs_ && lines_)
            lines_->write(static_cast<int>(config_.cs_pin), false);
        // In pieces of spidev's default buffer size; the controller takes
        // each byte by itself, so a chip select released between pieces
        // loses nothing.
        Status result;
        constexpr size_t kPiece = 4096;
        for (size_t at = 0; at < bytes.size() && result; at += kPiece) {
            spi_ioc_transfer tr{};
            tr.tx_buf = reinterpret_cast<uintptr_t>(bytes.data() + at);
            tr.len = static_cast<uint32_t>(std::min(kPiece, bytes.size() - at));
            tr.speed_hz = hz_;
            tr.bits_per_word = 8;
            if (ioctl(fd_, SPI_IOC_MESSAGE(1), &tr) < 0)
                result = failed(path_ + ": a transfer failed: " + std::strerror(errno));
        }
        if (!kernel_cs_ && lines_)
            lines_->write(static_cast<int>(config_.cs_pin), true);
        return result;
    }

    Status transfer(std::span<uint8_t> bytes) override
    {
        if (bytes.empty())
            return {};
        spi_ioc_transfer tr{};
        tr.tx_buf = reinterpret_cast<uintptr_t>(bytes.data());
        tr.rx_buf = reinterpret_cast<uintptr_t>(bytes.data());
        tr.len = static_cast<uint32_t>(bytes.size());
        tr.speed_hz = hz_;
        tr.bits_per_word = 8;
        if (ioctl(fd_, SPI_IOC_MESSAGE(1), &tr) < 0)
            return failed(path_ + ": a transfer failed: " + std::strerror(errno));
        return {};
    }

    // spidev takes any clock but 0 and runs at the fastest the controller
    // reaches that is not above it; it tells the rate asked for.
    Status set_clock(uint32_t hz) override
    {
        if (hz == 0)
            return Status::failed("spidev takes no clock of 0 Hz");
        uint32_t speed = hz;
        if (ioctl(fd_, SPI_IOC_WR_MAX_SPEED_HZ, &speed) < 0 || ioctl(fd_, SPI_IOC_RD_MAX_SPEED_HZ, &speed) < 0)
            return failed(path_ + ": the clock cannot be set to " + std::to_string(hz) + " Hz: " + std::strerror(errno));
        hz_ = speed;
        return {};
    }

    uint32_t clock() const override { return hz_; }
    const SpiConfig &config() const override { return config_; }

private:
    SpiConfig config_;
    std::string path_;
    int fd_;
    bool kernel_cs_;
    linux_board::GpioLines *lines_;
    int dc_;
    uint32_t hz_ = 0;
};

class LinuxBoard final : public Board {
public:
    ~LinuxBoard() override { stop(); }

    const char *name() const override { return "linux"; }

    std::string describe() const override
    {
        std::ifstream model_file("/proc/device-tree/model");
        std::string model;
        std::getline(model_file, model, '\0');
        return (model.empty() ? std::string("this machine") : model) + ", through the kernel's drivers";
    }

    // Every bus the caller will use must be there before a pin is touched.
    Status start(unsigned uses) override
    {
        if (gpio_)
            return {};
        if (const std::string refusal = linux_board::refusal_here(); !refusal.empty())
            return failed(refusal);
        if (uses & kUsesI2c)
            if (Status s = can_open(i2c_path(1), i2c_advice); !s)
                return s;
        if (uses & kUsesSpi)
            if (Status s = can_open(spi_path(0, 0), spi_advice); !s)
                return s;
        std::string error;
        gpio_ = linux_board::open_gpio(error);
        if (!gpio_)
            return failed(error);
        return {};
    }

    void stop() override
    {
        if (gpio_)
            gpio_->release_all();
        gpio_.reset();
    }

    Status pin_mode(unsigned pin, PinMode mode) override
    {
        if (!gpio_)
            return failed("not started");
        std::string why;
        if (!gpio_->set_mode(static_cast<int>(pin), mode == PinMode::Output, why))
            return failed("GPIO " + std::to_string(pin) + " cannot be used: " + why);
        return {};
    }
    Status pin_write(unsigned pin, bool high) override
    {
        if (!gpio_)
            return failed("not started");
        gpio_->write(static_cast<int>(pin), high);
        return {};
    }
    Status pin_read(unsigned pin, bool &high) override
    {
        if (!gpio_)
            return failed("not started");
        high = gpio_->read(static_cast<int>(pin)) != 0;
        return {};
    }

    // spidev asserts its CE line around each transfer: the framing a
    // module's CS wants.
    bool spi_frames_cs(unsigned bus, unsigned cs_pin) const override { return kernel_chip_select(bus, cs_pin) >= 0; }

    // Sleeps on the system clock; a signal (Ctrl-C) or a stop request cuts
    // the delay short.
    void delay_ms(uint32_t ms) override { sleep_us(static_cast<uint64_t>(ms) * 1000u); }
    void delay_us(uint64_t us) override { sleep_us(us); }
    uint64_t time_us() override { return monotonic_us(); }

    Status open_i2c(const I2cConfig &config, std::unique_ptr<I2cDevice> &out) override
    {
        out.reset();
        const std::string path = i2c_path(config.bus);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return failed(i2c_advice(path, errno));
        // Never I2C_SLAVE_FORCE: an address a kernel driver holds is its.
        if (ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(config.address)) < 0) {
            const int error = errno;
            close(fd);
            std::string line = path + ": address " + hex(config.address) + " cannot be used: " + std::strerror(error);
            if (error == EBUSY) {
                const std::string driver = driver_at(path, config.bus, config.address);
                line += ": a kernel driver holds it" + (driver.empty() ? std::string() : " (" + driver + ")") +
                        "; remove the overlay that binds it (config.txt) or unbind it";
            }
            return failed(line);
        }
        out = std::make_unique<LinuxI2c>(config, path, fd);
        return {};
    }

    Status open_spi(const SpiConfig &config, std::unique_ptr<SpiDevice> &out) override
    {
        out.reset();
        const int ce = kernel_chip_select(config.bus, config.cs_pin);
        const std::string path = spi_path(config.bus, ce);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return failed(spi_advice(path, errno));
        // Mode 0, 8 bits a word, most significant bit first.
        uint8_t mode = SPI_MODE_0;
        uint8_t bits = 8;
        if (ioctl(fd, SPI_IOC_WR_MODE, &mode) < 0 || ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0) {
            const int error = errno;
            close(fd);
            return failed(path + ": cannot be set to mode 0: " + std::strerror(error));
        }
        auto device = std::make_unique<LinuxSpi>(config, path, fd, ce >= 0, gpio_.get());
        if (Status s = device->set_clock(config.hz); !s)
            return s;
        out = std::move(device);
        return {};
    }

private:
    static Status can_open(const std::string &path, std::string (*say)(const std::string &, int))
    {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return failed(say(path, errno));
        close(fd);
        return {};
    }

    std::unique_ptr<linux_board::GpioLines> gpio_;
};

} // namespace

std::unique_ptr<Board> make_linux_board()
{
    return std::make_unique<LinuxBoard>();
}

} // namespace ostrel::board
