// The GPIO lines of the Linux board: through the kernel's GPIO character
// device (its v2 line requests, kernel 5.10 and later: the uAPI, which did
// not change where libgpiod's API did) or, where that is what the kernel
// offers, its sysfs files. Pins are BCM numbers.
#pragma once

#include <memory>
#include <string>

namespace linux_board {

class GpioLines {
public:
    virtual ~GpioLines() = default;

    // Makes pin an output (showing its last written level) or an input.
    // False when the kernel refuses the line; why says so in a few words.
    virtual bool set_mode(int pin, bool output, std::string &why) = 0;

    // Sets the level an output shows; remembered for a pin not yet output.
    virtual void write(int pin, bool high) = 0;

    // True while the program holds pin (it has set its mode).
    virtual bool holds(int pin) const = 0;

    // The pin's level, 1 or 0.
    virtual int read(int pin) = 0;

    // Gives every line back to the kernel; a bus pin (GPIO 2, 3, 7 to 11)
    // the program made an output is an input again first, as it was found.
    virtual void release_all() = 0;
};

// The system calls the character device is driven by; a test puts a fake
// device behind them.
class GpioCalls {
public:
    virtual ~GpioCalls() = default;
    virtual int open(const char *path, int flags);
    virtual int ioctl(int fd, unsigned long request, void *arg);
    virtual int close(int fd);
};

// The character device at path, through calls (which must outlive it).
// nullptr with one line of advice in error when it cannot be opened.
std::unique_ptr<GpioLines> open_chardev_gpio(const std::string &path, GpioCalls &calls, std::string &error);

// Opens the GPIO device named by the environment (OSTREL_GPIO_CHIP: a chip
// name or path for the character device, or "sysfs"), else the chip of the
// 40-pin header that the kernel offers, found by its label. nullptr with one
// line of advice in error when none can be opened.
std::unique_ptr<GpioLines> open_gpio(std::string &error);

// The header's GPIO character device among dir/gpiochipN (dir is /dev),
// found by its label. Empty, with one line of advice in error, when none is.
std::string find_header_chip(const std::string &dir, std::string &error);

} // namespace linux_board
