// An I2C bus: devices answer by address; an address nobody answers is a NACK.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    // Whether it answers at this address: it may change with the pins only.
    virtual bool answers(uint8_t address) const = 0;
    // One write transaction, after the address byte; false for no acknowledge.
    virtual bool write(std::span<const uint8_t> bytes) = 0;
};

class I2cBus {
public:
    void attach(I2cDevice *device) { devices_.push_back(device); }
    void detach_all() { devices_.clear(); }

    // The device that answers at this address, or nullptr.
    I2cDevice *answerer(uint8_t address) const
    {
        for (I2cDevice *d : devices_)
            if (d->answers(address))
                return d;
        return nullptr;
    }

    bool write(uint8_t address, std::span<const uint8_t> bytes)
    {
        I2cDevice *d = answerer(address);
        return d != nullptr && d->write(bytes);
    }

private:
    std::vector<I2cDevice *> devices_;
};

} // namespace sim
