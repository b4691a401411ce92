// The 54 GPIO pins of a BCM2835: each has a function (input, output or one
// of six alternate functions) and a level.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

enum class PinFunction : uint8_t { Input, Output, Alt0, Alt1, Alt2, Alt3, Alt4, Alt5, Alternate = Alt0 };

// "IN", "OUT", "ALT0" to "ALT5".
inline const char *function_name(PinFunction f)
{
    static const char *const names[] = {"IN", "OUT", "ALT0", "ALT1", "ALT2", "ALT3", "ALT4", "ALT5"};
    return names[static_cast<size_t>(f)];
}

class Gpio {
public:
    static constexpr int kPins = 54;

    Gpio() { power_on(); }

    void power_on()
    {
        function_.fill(PinFunction::Input);
        latch_.fill(0);
        peripheral_low_.fill(0);
    }

    void set_function(int pin, PinFunction f)
    {
        if (valid(pin) && function_[static_cast<size_t>(pin)] != f) {
            function_[static_cast<size_t>(pin)] = f;
            if (function_hook_)
                function_hook_(pin, f);
            changed();
        }
    }

    // Sets the output latch; the pin shows it only while it is an output.
    void set_latch(int pin, bool high)
    {
        if (valid(pin)) {
            latch_[static_cast<size_t>(pin)] = high;
            changed();
        }
    }

    // What the peripheral a pin's alternate function belongs to drives it
    // to (an SPI master's chip select, asserted low); high until it does.
    void set_peripheral_level(int pin, bool high)
    {
        if (valid(pin)) {
            peripheral_low_[static_cast<size_t>(pin)] = !high;
            changed();
        }
    }

    PinFunction function(int pin) const { return valid(pin) ? function_[static_cast<size_t>(pin)] : PinFunction::Input; }

    // An output shows its latch; an alternate function what its peripheral
    // drives, else high (the I2C pins' pull-ups on the bus); an input floats
    // to its reset pull: up for GPIO 0 to 8, down above.
    bool level(int pin) const
    {
        if (!valid(pin))
            return false;
        switch (function_[static_cast<size_t>(pin)]) {
        case PinFunction::Output: return latch_[static_cast<size_t>(pin)];
        case PinFunction::Input: return pin <= 8;
        default: return !peripheral_low_[static_cast<size_t>(pin)];
        }
    }

    void on_change(std::function<void()> hook) { hook_ = std::move(hook); }
    // Told of every change of a pin's function, after it.
    void on_function(std::function<void(int, PinFunction)> hook) { function_hook_ = std::move(hook); }

private:
    static bool valid(int pin) { return pin >= 0 && pin < kPins; }
    void changed()
    {
        if (hook_)
            hook_();
    }

    std::array<PinFunction, kPins> function_{};
    std::array<bool, kPins> latch_{};
    std::array<bool, kPins> peripheral_low_{};
    std::function<void()> hook_;
    std::function<void(int, PinFunction)> function_hook_;
};

} // namespace sim
