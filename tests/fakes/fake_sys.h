// Fake kernel devices for the Linux back-ends, reached through the real
// open/read/write/ioctl/close system calls: a FUSE file system mounted at
// /sys/class in a private mount namespace of the test process. It holds
//   /sys/class/gpio/...    the sysfs GPIO files, behaving as the kernel's do
//   /sys/class/i2c-1       an i2c-dev bus node
//   /sys/class/spidev0.0   a spidev node on a BCM2835-like controller
//   /sys/class/i2c-adapter/i2c-1/of_node/clock-frequency, when the bus has one
//   /sys/class/dev/gpiochipN  GPIO character devices, as far as their label
//   /sys/firmware/devicetree  the machine's device tree (its part under
//                          /sys/class/firmware, mounted there too)
// and records everything they receive. The mounts live only as long as the
// process: nothing outside it sees the fakes, and the real /sys/class is
// hidden from it (a real Pi's GPIO is never touched).
#pragma once

#include <linux/spi/spidev.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace fakes {

inline constexpr const char *kI2cDevice = "/sys/class/i2c-1";
inline constexpr const char *kSpiDevice = "/sys/class/spidev0.0";
inline constexpr const char *kGpioChipDir = "/sys/class/dev";

struct GpioLine {
    bool output = false;
    bool level = false;
};

// One write() to a sysfs file: its path below /sys/class/gpio and the bytes.
struct GpioWrite {
    std::string file;
    std::string bytes;
    bool operator==(const GpioWrite &) const = default;
};

// One I2C transaction the bus carried.
struct I2cMessage {
    bool read = false;
    uint8_t address = 0;
    std::vector<uint8_t> bytes; // written, or returned to the reader
    bool acked = false;
    bool operator==(const I2cMessage &) const = default;
};

// One spidev configuration request: its number, the value it carried in or
// out, and whether the driver took it.
struct SpiRequest {
    unsigned long request = 0;
    uint32_t value = 0;
    bool accepted = false;
    bool operator==(const SpiRequest &) const = default;
};

// One SPI_IOC_MESSAGE(1): the record as handed over and the bytes it sent.
struct SpiTransfer {
    spi_ioc_transfer record{};
    std::vector<uint8_t> sent;
};

struct State {
    // The device tree's compatible property (NUL-separated names); none: a
    // machine without a device tree, such as a PC.
    std::optional<std::string> compatible = std::string("raspberrypi,4-model-b\0brcm,bcm2711\0", 35);

    // Every file opened, by its path below the mount (/i2c-1,
    // /firmware/devicetree/base/compatible, ...).
    std::vector<std::string> opened;

    // sysfs GPIO: one chip, gpiochip<gpio_base>, of gpio_lines lines.
    int gpio_base = 0;
    int gpio_lines = 58;
    std::string gpio_label = "pinctrl-bcm2711";

    // GPIO character devices: dev/gpiochip<N> with its label (the only
    // request they answer), and those the user may not open.
    std::map<int, std::string> gpiochips;
    std::set<int> gpiochips_refused;
    std::map<int, GpioLine> exported;
    std::map<int, bool> input_level; // what drives the inputs; low elsewhere
    std::vector<GpioWrite> gpio_writes;
    std::function<void(int line, const GpioLine &)> on_gpio_change;

    // i2c-dev: addresses a kernel driver holds (I2C_SLAVE refused) and the
    // targets on the bus. A target's handler answers a transaction: true for
    // an acknowledge; for a read it fills the bytes.
    std::set<uint8_t> i2c_busy;
    // The bus node cannot be opened by this user (EACCES), as without the
    // i2c group.
    bool i2c_refused = false;
    // The drivers bound to addresses, as sysfs links them
    // (i2c-adapter/i2c-1/1-00XX/driver, to a directory named after the driver).
    std::map<uint8_t, std::string> i2c_drivers;
    std::function<bool(uint8_t address, bool read, std::span<uint8_t> bytes)> i2c_target;
    std::vector<I2cMessage> i2c_messages;
    int i2c_slave_requests = 0;
    // The bus clock of the adapter's device-tree node; none: no such file.
    std::optional<uint32_t> i2c_clock_hz;

    // spidev: the device's settings and what it received, each transfer also
    // handed to on_spi_transfer with the state as it then is. MISO carries
    // the bytes of miso in turn, then 0xFF.
    uint8_t spi_mode = 0;
    uint8_t spi_bits = 8;
    uint32_t spi_speed = 125000000;
    uint32_t spi_max_speed = 125000000;
    std::vector<uint8_t> miso;
    std::vector<SpiRequest> spi_requests;
    std::vector<SpiTransfer> spi_transfers;
    std::function<void(const State &, const SpiTransfer &)> on_spi_transfer;
};

class FakeSys {
public:
    // The mounted fakes, or nullptr with the reason in why_not when this
    // process cannot have them (not root, no FUSE, ioctls not passed on).
    // Must first be called while the process has one thread.
    static FakeSys *instance(std::string &why_not);

    // Back to a fresh state: nothing exported, nothing recorded.
    void reset();

    // Runs f on the state under the lock. f must make no call that reaches
    // the fakes (that would wait for this lock).
    template <typename F>
    auto locked(F f)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return f(state_);
    }

    State snapshot()
    {
        return locked([](State &s) { return s; });
    }

private:
    FakeSys() = default;
    friend struct Ops;

    std::mutex mutex_;
    State state_;
};

} // namespace fakes
