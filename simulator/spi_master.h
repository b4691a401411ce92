// The BCM2835's SPI0 master: GPIO 7 to 11 (CE1, CE0, MISO, MOSI, SCLK) in
// their alternate function ALT0 (the master takes no pin itself), the core
// clock over its divider, the chip select it asserts (low) around each transfer unless told
// to assert none, and the devices on its lines. A byte takes 8 clocks, most
// significant bit first, in mode 0 (as begin leaves it).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gpio.h"
#include "bsc_clock.h"

namespace sim {

class SpiDevice {
public:
    virtual ~SpiDevice() = default;
    // A byte clocked in from MOSI.
    virtual void clock_in(uint8_t byte) = 0;
};

struct SpiStats {
    uint64_t writes = 0; // transfers
    uint64_t bytes = 0;
    uint64_t ns = 0; // their wire time, each at the clock then in force
};

class SpiMaster {
public:
    explicit SpiMaster(Gpio &gpio) : gpio_(gpio) {}

    // As after reset: divider 0 (65536), CE0 chosen, nothing sent yet.
    void power_on();
    void attach(SpiDevice *device) { devices_.push_back(device); }
    void detach_all() { devices_.clear(); }

    // The pins to the master; its control register cleared (mode 0, CE0).
    void begin();
    // The master stops; its pins keep their functions.
    void end();
    void set_core_clock(uint32_t hz) { core_hz_ = hz; }
    void set_divider(uint16_t cdiv) { divider_ = cdiv; }
    // 0 CE0, 1 CE1; 2 (CE2, not on the header) and 3 (none): no pin.
    void chip_select(uint8_t cs) { cs_ = cs; }
    uint32_t hz() const { return spi0::rate_of(core_hz_, divider_); }

    // One transfer: each byte reaches the devices while the master has its
    // pins. Returns the transfer's wire time in ns.
    uint64_t transfer(std::span<const uint8_t> bytes);

    const SpiStats &stats() const { return stats_; }

private:
    Gpio &gpio_;
    std::vector<SpiDevice *> devices_;
    uint16_t divider_ = 0;
    uint8_t cs_ = 0;
    bool stopped_ = true;
    uint32_t core_hz_ = bsc::kPi2CoreHz;
    SpiStats stats_;
};

} // namespace sim
