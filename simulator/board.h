// The simulated Raspberry Pi: GPIO, the BSC1 I2C master with the OLED module
// on it, the SPI0 master and a clock. It knows pins, bus transactions and
// time, nothing of the program that drives it; what happens on it is told to
// the outputs the settings choose (trace, snapshots, views..., outputs.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpio.h"
#include "i2c_bus.h"
#include "oled_module.h"
#include "output.h"
#include "settings.h"

namespace sim {

class TraceMemory;

struct BusStats {
    uint64_t writes = 0;
    uint64_t payload_bytes = 0;
    uint64_t wire_bits = 0;
    uint64_t pictures = 0;
};

class Board {
public:
    static Board &instance();

    // Powers everything on afresh with these settings (tests use this instead
    // of the environment). Keeps an in-memory copy of the trace when asked.
    void configure(const Settings &settings, bool keep_trace = false);

    // The bcm2835 calls of the device layer.
    int init();
    int close();
    void fsel(uint8_t pin, uint8_t mode);
    void write(uint8_t pin, uint8_t on);
    uint8_t lev(uint8_t pin);
    void delay(unsigned int ms);
    void delay_us(uint64_t us);
    uint64_t st_read();
    int i2c_begin();
    void i2c_set_address(uint8_t address);
    uint8_t i2c_write(const char *buf, uint32_t len);
    void i2c_set_baudrate(uint32_t hz);
    void i2c_set_divider(uint16_t divider);
    void i2c_end();
    uint8_t spi_transfer(uint8_t value);
    void spi_transfernb(const char *tbuf, char *rbuf, uint32_t len);
    void spi_end();

    // Back doors for tests and tools.
    Gpio &gpio() { return gpio_; }
    OledModule &module() { return module_; }
    const std::vector<std::string> &trace() const;
    const std::vector<std::vector<uint8_t>> &spi_log() const { return spi_log_; }
    const BusStats &stats() const { return stats_; }
    uint64_t now_ns() const { return now_ns_; }
    double bus_ms() const;
    uint32_t i2c_hz() const { return i2c_hz_; } // in force now; 0: the bus takes no time
    const Settings &settings() const { return settings_; }

    // Called once at process exit: the last picture and the statistics.
    void at_exit();

private:
    Board();
    ~Board();
    void ensure_started();
    // A call for the trace: line() spells it out, only when an output wants it.
    template <typename Line>
    void log(Line &&line);
    Moment moment(const Glass &glass) const;
    void pins_changed();
    void advance(uint64_t ns, bool interruptible);
    void pass_time(uint64_t ns, bool interruptible);
    void sleep(uint64_t ns);
    void settle();
    bool interrupt_at_picture();
    void set_divider(uint16_t divider);

    bool started_ = false;
    uint64_t calls_ = 0;
    Settings settings_;
    Gpio gpio_;
    I2cBus bus_;
    OledModule module_;
    bool i2c_on_ = false;
    uint8_t address_ = 0;
    std::vector<std::vector<uint8_t>> spi_log_;
    BusStats stats_;
    uint32_t i2c_hz_ = 0;
    double bus_ms_before_ = 0; // at the rates in force before i2c_hz_
    uint64_t bits_at_hz_ = 0;
    bool sigint_raised_ = false;
    uint64_t now_ns_ = 0;
    uint64_t real_start_ns_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    bool calls_wanted_ = false, pictures_wanted_ = false;
    const TraceMemory *kept_trace_ = nullptr;
    std::vector<uint8_t> unknown_bytes_; // reported after the write that carried them
    bool dirty_ = false; // something happened since the program last closed the board
};

} // namespace sim
