// The simulated Raspberry Pi: GPIO, the BSC1 I2C master and the SPI0 master
// with the OLED module on one of them (as strapped), and a clock. It knows
// pins, bus transactions and time, nothing of the program that drives it;
// what happens on it is told to the outputs the settings choose (trace,
// snapshots, views..., outputs.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gpio.h"
#include "i2c_bus.h"
#include "oled_module.h"
#include "oled_spi.h"
#include "output.h"
#include "settings.h"
#include "spi_master.h"

namespace sim {

class TraceMemory;

// One I2C write as the bus saw it.
struct I2cWrite {
    uint8_t address;
    std::vector<uint8_t> bytes;
    bool ack;
    bool operator==(const I2cWrite &) const = default;
};

struct BusStats {
    uint64_t writes = 0;
    uint64_t payload_bytes = 0;
    uint64_t wire_bits = 0;
    uint64_t pictures = 0;
};

class Board {
public:
    static Board &instance()
    {
        Board *board = board_;
        if (board == nullptr) [[unlikely]]
            board = create();
        return *board;
    }

    // Powers everything on afresh with these settings (tests use this instead
    // of the environment). Keeps an in-memory copy of the trace, and a log of
    // the I2C writes, when asked.
    void configure(const Settings &settings, bool keep_trace = false);

    // The BSC1 pins (GPIO 2, 3) and SPI0's (GPIO 7 to 11).
    static constexpr std::array<int, 7> kBusPins{2, 3, 7, 8, 9, 10, 11};

    // The SoC's operations, as the bcm2835 library names them; the board
    // interface (boards/sim) is served by them.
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
    int spi_begin();
    void spi_set_speed(uint32_t hz);
    void spi_set_divider(uint16_t divider);
    // Every bus pin gets the function it had when the board was powered on.
    void restore_bus_pins();
    uint32_t core_hz() const { return settings_.core_hz; }
    void spi_chip_select(uint8_t cs);
    void spi_writenb(const char *buf, uint32_t len);
    uint8_t spi_transfer(uint8_t value);
    void spi_transfernb(const char *tbuf, char *rbuf, uint32_t len);
    void spi_end();

    // Back doors for tests and tools.
    Gpio &gpio() { return gpio_; }
    OledModule &module() { return module_; }
    // The second module (OSTREL_SIM_MODULE2), when there is one.
    bool has_module2() const { return has_module2_; }
    OledModule &module2() { return module2_; }
    const std::vector<std::string> &trace() const;
    const std::vector<std::vector<uint8_t>> &spi_log() const { return spi_log_; }
    const std::vector<I2cWrite> &i2c_log() const { return i2c_log_; } // empty unless kept
    const BusStats &stats() const { return stats_; }
    uint64_t now_ns() const { return now_ns_; }
    double bus_ms() const;
    uint32_t i2c_hz() const { return i2c_hz_; } // in force now; 0: the bus takes no time
    const SpiMaster &spi() const { return spi_; }
    uint8_t i2c_address() const { return address_; }
    const Settings &settings() const { return settings_; }

    // Called once at process exit: the last picture and the statistics.
    void at_exit();

private:
    Board();
    ~Board();
    static Board *create();
    // Every call begins here: the first starts the board from the
    // environment; a test may land an interrupt inside any chosen call.
    void ensure_started()
    {
        if (calls_to_go_ != 0 && --calls_to_go_ == 0) [[unlikely]]
            counted_out();
    }
    void counted_out();
    void start();
    // A call for the trace: line() spells it out, only when an output wants it.
    // second: caused by the second module or its bus device, tagged "[2]".
    template <typename Line>
    void log(Line &&line, bool second = false);
    bool second_pin(int pin) const { return has_module2_ && module2_.uses_pin(pin); }
    bool second_on_spi() const { return has_module2_ && settings_.module2->bus == Settings::Panel::Spi && module2_.selected(); }
    Moment moment(const Glass &glass) const;
    void pins_changed();
    void advance(uint64_t ns, bool interruptible);
    void pass_time(uint64_t ns, bool interruptible);
    template <bool fast>
    uint8_t send_i2c(const char *buf, uint32_t len);
    uint8_t i2c_write_any(const char *buf, uint32_t len);
    void plan_writes();
    void sigint_due();
    void tell_write(const char *buf, uint32_t len, bool ack);
    void find_target();
    void sleep(uint64_t ns);
    bool settle_written();
    void settle(const OledModule &module, std::vector<std::unique_ptr<Output>> &outputs, bool wanted);
    template <typename Event>
    void tell_modules(Event &&event);
    bool interrupt_at_picture();
    void set_divider(uint16_t divider);
    void set_spi_divider(uint16_t divider);
    void spi_send(const char *buf, uint32_t len);
    void report_panel();

    static inline Board *board_ = nullptr; // the one there is, made on first use
    bool started_ = false;
    uint64_t calls_to_go_ = 1; // until the start-up, then until a SIGINT chosen at a call; 0: none
    Settings settings_;
    Gpio gpio_;
    I2cBus bus_;
    OledModule module_;
    SpiMaster spi_{gpio_};
    OledSpi module_spi_{module_};
    bool has_module2_ = false;
    OledModule module2_;
    OledSpi module2_spi_{module2_};
    std::vector<std::unique_ptr<Output>> outputs2_; // the second module's pictures
    std::vector<uint8_t> unknown_bytes2_;
    bool i2c_on_ = false;
    uint8_t address_ = 0;
    std::vector<std::vector<uint8_t>> spi_log_;
    bool keep_i2c_log_ = false;
    std::vector<I2cWrite> i2c_log_;
    BusStats stats_;
    uint32_t i2c_hz_ = 0;
    double bus_ms_before_ = 0; // at the rates in force before i2c_hz_
    uint64_t bits_at_hz_ = 0;
    uint64_t sigint_due_ns_ = UINT64_MAX;   // the clock's moment one is due at, until raised
    uint64_t nack_first_ = UINT64_MAX, nack_last_ = 0; // the writes chosen to fail, if any
    I2cDevice *target_ = nullptr;           // what answers at address_, as the pins stand
    OledModule *target_module_ = nullptr;   // the same when it is a module
    uint64_t wire_bits_ = 0, wire_ns_ = 0;  // the time of the last write's bits at i2c_hz_
    // I2C writes may take the short way: the board started, nobody traces,
    // the bus is on and timed in virtual time, the panel answers, no write is
    // chosen to fail and no SIGINT is due at a call or a moment.
    bool fast_writes_ = false;
    uint64_t now_ns_ = 0;
    uint64_t real_start_ns_ = 0;
    uint64_t slept_to_ns_ = 0;                          // on the real clock: the board time last slept to
    static constexpr uint64_t kMostOwedNs = 1000000000; // bus time owed before it is slept
    std::vector<std::unique_ptr<Output>> outputs_;
    bool calls_wanted_ = false, pictures_wanted_ = false;
    const TraceMemory *kept_trace_ = nullptr;
    std::vector<uint8_t> unknown_bytes_; // reported after the write that carried them
    bool dirty_ = false; // something happened since the program last closed the board
    bool in_fsel_ = false;
    std::array<PinFunction, kBusPins.size()> bus_pins_at_start_{};
};

// A frame takes thousands of I2C writes: the device layer gets them inline,
// and when nobody traces the calls they cost a few dozen instructions.
inline uint8_t Board::i2c_write(const char *buf, uint32_t len)
{
    if (fast_writes_) [[likely]]
        return send_i2c<true>(buf, len);
    return i2c_write_any(buf, len);
}

// Both ways of a write; the short one knows what fast_writes_ says.
template <bool fast>
uint8_t Board::send_i2c(const char *buf, uint32_t len)
{
    [[maybe_unused]] const uint64_t n = ++stats_.writes;
    dirty_ = true;
    if (!fast && !i2c_on_) {
        stats_.payload_bytes += len;
        if (calls_wanted_)
            tell_write(buf, len, false);
        return 1;
    }
    // Start, address byte, each byte with its acknowledge bit, stop.
    const uint64_t bits = 1 + 9 * (1 + static_cast<uint64_t>(len)) + 1;
    stats_.wire_bits += bits;
    bits_at_hz_ += bits;
    if (bits != wire_bits_) [[unlikely]] {
        // Writes of one length follow each other: their time is worked out once.
        wire_bits_ = bits;
        wire_ns_ = i2c_hz_ == 0 ? 0 : bits * 1000000000u / i2c_hz_;
    }
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t *>(buf), len};
    if constexpr (fast) {
        // Nothing can happen at the moment the write ends: its time may pass
        // before its bytes land.
        stats_.payload_bytes += len;
        now_ns_ += wire_ns_;
        return target_module_->write(bytes) ? 0 : 1;
    } else {
        // A write chosen to fail is not acknowledged at its address byte:
        // none of it reaches a device.
        const bool ack = target_ != nullptr && (n < nack_first_ || n > nack_last_) && target_->write(bytes);
        stats_.payload_bytes += len;
        if (calls_wanted_)
            tell_write(buf, len, ack);
        if (i2c_hz_ != 0)
            advance(wire_ns_, false);
        return ack ? 0 : 1; // BCM2835_I2C_REASON_OK or BCM2835_I2C_REASON_ERROR_NACK
    }
}

} // namespace sim
