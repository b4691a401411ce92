/*
 * Turns one transfer into a chip select pulse, bytes clocked into every attached device and a wire
 * time. The time and the counters advance even when the master is stopped or its pins are
 * elsewhere and no device gets a byte.
 */
#include "spi_master.h"

namespace sim {

namespace {

constexpr int kFirstPin = 7, kLastPin = 11;
constexpr int kPinCe1 = 7, kPinCe0 = 8, kPinMosi = 10, kPinSclk = 11;

} // namespace

void SpiMaster::power_on()
{
    divider_ = 0;
    cs_ = 0;
    stopped_ = true;
    stats_ = SpiStats{};
}

void SpiMaster::begin()
{
    cs_ = 0;
    stopped_ = false;
    for (int pin = kFirstPin; pin <= kLastPin; pin++)
        gpio_.set_function(pin, PinFunction::Alternate);
}

void SpiMaster::end()
{
    stopped_ = true;
}

uint64_t SpiMaster::transfer(std::span<const uint8_t> bytes)
{
    const int ce = cs_ == 0 ? kPinCe0 : cs_ == 1 ? kPinCe1 : -1;
    if (ce >= 0)
        gpio_.set_peripheral_level(ce, false);
    // Without MOSI and SCLK on the pins the bytes are clocked into nothing.
    if (!stopped_ && gpio_.function(kPinMosi) == PinFunction::Alt0 && gpio_.function(kPinSclk) == PinFunction::Alt0)
        for (uint8_t b : bytes)
            for (SpiDevice *d : devices_)
                d->clock_in(b);
    if (ce >= 0)
        gpio_.set_peripheral_level(ce, true);
    // Multiplied before dividing, to keep whole nanoseconds: 4 bytes at 8 MHz give 32 * 1000000000
    // / 8000000 = 4000 ns.
    const uint64_t ns = bytes.size() * 8 * uint64_t{1000000000} / hz();
    stats_.writes++;
    stats_.bytes += bytes.size();
    stats_.ns += ns;
    return ns;
}

} // namespace sim
