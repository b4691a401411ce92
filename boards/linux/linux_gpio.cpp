/*
 * Drives GPIO pins through one of two kernel interfaces behind the same GpioLines calls. open_gpio
 * picks the character device when the environment names a chip or /dev has a gpiochip entry, and
 * sysfs when told so or when no such entry exists; a chip that is not named is found by its label.
 * Both classes share the bookkeeping in HeldPins: set_mode takes a line and records its direction,
 * write stores a level that reaches the pin once it is an output, and release_all gives the lines
 * back, also from the destructors. Setup failures come back as a line of text built from errno.
 */
#include "linux_gpio.h"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "RPI_sysfs_gpio.h"

namespace linux_board {

namespace {

constexpr const char *kConsumer = "ostrel";

// The labels the kernel gives the GPIO chip of a Pi's 40-pin header (Pi 1 to
// 3, Pi 4, Pi 5). Its number differs between boards and kernel versions.
bool header_label(const std::string &label)
{
    return label == "pinctrl-bcm2835" || label == "pinctrl-bcm2711" || label == "pinctrl-rp1";
}

// With chips seen, the message lists them with their labels, so the user can pick one to name;
// with none seen it names the directory searched instead.
std::string no_header_chip(const std::string &where, const std::string &seen)
{
    return "no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1) " +
           (seen.empty() ? "in " + where : "among " + seen) + ": name the chip with OSTREL_GPIO_CHIP";
}

std::string access_advice(const std::string &what, int error)
{
    std::string line = what + ": " + std::strerror(error);
    if (error == EACCES || error == EPERM)
        line += ": add yourself to the gpio group (sudo adduser $USER gpio) and log in again";
    return line;
}

std::string refusal(int error)
{
    std::string why = std::strerror(error);
    if (error == EBUSY)
        why += " (a kernel driver holds it: GPIO 7 to 11 belong to SPI while SPI is enabled)";
    return why;
}

// What both kinds of line keep: the pins held and whether each is an
// output, and the latches: bcm2835 keeps a level written to an input and
// shows it once the pin becomes an output.
class HeldPins : public GpioLines {
public:
    // A pin counts as held by having an entry at all: an input is stored as false, so the value
    // must not be tested here.
    bool holds(int pin) const override { return output_.count(pin) != 0; }

protected:
    // Uses find, not operator[], which would insert the missing pin; in output_ such an entry
    // would make holds report a pin nobody has set up.
    static bool lookup(const std::map<int, bool> &m, int pin)
    {
        auto it = m.find(pin);
        return it != m.end() && it->second;
    }
    bool latch(int pin) const { return lookup(latch_, pin); }
    bool is_output(int pin) const { return lookup(output_, pin); }

    // Filled by write alone and not cleared by release_all, so a level written earlier still
    // applies when the pin is taken again.
    std::map<int, bool> latch_;
    std::map<int, bool> output_;
};

// Reads up to the first white space, which drops the newline sysfs ends its values with. A file
// that cannot be opened gives an empty string.
std::string read_word(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// The I2C pins (2, 3) and SPI pins (7 to 11), the ones release_all may turn back into inputs.
// Other pins get no such step.
bool bus_pin(int pin)
{
    return pin == 2 || pin == 3 || (pin >= 7 && pin <= 11);
}

// The GPIO character device. The lines of the 40-pin header are the chip's
// offsets 0 to 27 on every Pi; each line the program holds is a v2 line
// request of its own, with a descriptor of its own.
class ChardevGpio final : public HeldPins {
public:
    // Takes over the chip descriptor and closes it in the destructor; calls is kept by reference
    // and is still used there.
    ChardevGpio(int chip, GpioCalls &calls) : chip_(chip), calls_(calls) {}
    ~ChardevGpio() override
    {
        release_all();
        calls_.close(chip_);
    }

    bool set_mode(int pin, bool output, std::string &why) override
    {
        auto held = lines_.find(pin);
        // A line already held is reconfigured through its own descriptor, since a second request
        // for it would be refused as busy. found_output_ stays as first recorded, and a refusal
        // leaves the line held in its earlier mode.
        if (held != lines_.end()) {
            gpio_v2_line_config config{};
            fill_config(config, pin, output);
            if (calls_.ioctl(held->second, GPIO_V2_LINE_SET_CONFIG_IOCTL, &config) != 0) {
                why = refusal(errno);
                return false;
            }
            output_[pin] = output;
            return true;
        }
        // How it is found, to be given back so.
        gpio_v2_line_info info{};
        info.offset = static_cast<uint32_t>(pin);
        // Must come before the request, after which the kernel would report the direction set
        // here. If the query fails, the pin counts as not found as an output.
        const bool known = calls_.ioctl(chip_, GPIO_V2_GET_LINEINFO_IOCTL, &info) == 0;
        const int fd = request(pin, output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT, latch(pin));
        if (fd < 0) {
            why = refusal(errno);
            return false;
        }
        lines_[pin] = fd;
        found_output_[pin] = known && (info.flags & GPIO_V2_LINE_FLAG_OUTPUT) != 0;
        output_[pin] = output;
        return true;
    }

    void write(int pin, bool high) override
    {
        // Stored before the check, so a level written to an input or a pin not held is kept for
        // the set_mode that makes it an output.
        latch_[pin] = high;
        auto held = lines_.find(pin);
        if (held == lines_.end() || !is_output(pin))
            return;
        // Bits and mask count lines within the request, not chip offsets. Each request holds one
        // line, so GPIO 17 is bit 0 here, as is GPIO 4.
        gpio_v2_line_values values{high ? 1u : 0u, 1u};
        calls_.ioctl(held->second, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
    }

    int read(int pin) override
    {
        auto held = lines_.find(pin);
        if (held != lines_.end())
            return level(held->second);
        // Not ours: look without changing its direction (neither flag).
        const int fd = request(pin, 0, false);
        // A line someone else holds cannot be requested and reads as 0, the same as a low level.
        if (fd < 0)
            return 0;
        const int l = level(fd);
        calls_.close(fd);
        return l;
    }

    void release_all() override
    {
        for (const auto &[pin, fd] : lines_) {
            // Example: GPIO 8 found as an input and made an output is set to input before its
            // descriptor closes; found as an output, it is left alone. The change has to precede
            // the close, as it goes through that descriptor.
            if (bus_pin(pin) && is_output(pin) && !found_output_[pin]) {
                gpio_v2_line_config config{};
                fill_config(config, pin, false);
                calls_.ioctl(fd, GPIO_V2_LINE_SET_CONFIG_IOCTL, &config);
            }
            calls_.close(fd);
        }
        lines_.clear();
        output_.clear();
        found_output_.clear();
    }

private:
    void fill_config(gpio_v2_line_config &config, int pin, bool output) const
    {
        config.flags = output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
        if (output) {
            // An output shows its latch from the start, no glitch to 0.
            config.num_attrs = 1;
            config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
            config.attrs[0].attr.values = latch(pin) ? 1u : 0u;
            config.attrs[0].mask = 1;
        }
    }

    int request(int pin, uint64_t flags, bool high)
    {
        gpio_v2_line_request req{};
        req.offsets[0] = static_cast<uint32_t>(pin);
        // Copies at most one byte less than the field; the zeroed struct supplies the terminator.
        std::strncpy(req.consumer, kConsumer, sizeof req.consumer - 1);
        req.num_lines = 1;
        req.config.flags = flags;
        if (flags & GPIO_V2_LINE_FLAG_OUTPUT) {
            req.config.num_attrs = 1;
            req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
            req.config.attrs[0].attr.values = high ? 1u : 0u;
            req.config.attrs[0].mask = 1;
        }
        if (calls_.ioctl(chip_, GPIO_V2_GET_LINE_IOCTL, &req) != 0)
            return -1;
        // The kernel fills in fd on success: a new descriptor for this line, which the caller must
        // close.
        return req.fd;
    }

    int level(int fd)
    {
        gpio_v2_line_values values{0, 1u};
        if (calls_.ioctl(fd, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) != 0)
            return 0;
        return (values.bits & 1u) ? 1 : 0;
    }

    int chip_;
    GpioCalls &calls_;
    std::map<int, int> lines_; // pin: its request's descriptor
    std::map<int, bool> found_output_;
};

// The sysfs files. A pin is the line base + pin of the SoC's chip, whose
// base is 0 on older kernels and 512 or more on newer ones.
class SysfsGpio final : public HeldPins {
public:
    explicit SysfsGpio(int base) : base_(base) {}
    ~SysfsGpio() override { release_all(); }

    bool set_mode(int pin, bool output, std::string &why) override
    {
        const int line = base_ + pin;
        if (!exported_.count(line)) {
            if (SYSFS_GPIO_Export(line) != 0) {
                why = access_advice("/sys/class/gpio/export", errno);
                return false;
            }
            // Recorded before the direction is set: if that step fails, release_all still
            // unexports the line and a later set_mode does not export it again.
            exported_.insert(line);
            found_output_[pin] = read_word("/sys/class/gpio/gpio" + std::to_string(line) + "/direction") == "out";
        }
        if (!direction(line, output)) {
            why = access_advice("/sys/class/gpio/gpio" + std::to_string(line) + "/direction", errno);
            return false;
        }
        output_[pin] = output;
        // The direction call carries no level, so a latched high is written after it.
        if (output && latch(pin))
            SYSFS_GPIO_Write(line, 1);
        return true;
    }

    void write(int pin, bool high) override
    {
        latch_[pin] = high;
        if (is_output(pin))
            SYSFS_GPIO_Write(base_ + pin, high);
    }

    int read(int pin) override { return SYSFS_GPIO_Read(base_ + pin) == 1; }

    void release_all() override
    {
        // Directions go first, because unexporting removes the files they are set through. The
        // second loop walks exported_ rather than output_, to include lines whose direction could
        // not be set.
        for (const auto &[pin, output] : output_)
            if (bus_pin(pin) && output && !found_output_[pin])
                SYSFS_GPIO_Direction(base_ + pin, 0);
        for (int line : exported_)
            SYSFS_GPIO_Unexport(line);
        exported_.clear();
        output_.clear();
        found_output_.clear();
    }

private:
    // udev gives the gpio group the new line's files a moment after export:
    // until then they refuse a user who is not root.
    static bool direction(int line, bool output)
    {
        // Up to 100 tries with 10 ms between them, so about a second in all. An error other than
        // EACCES ends the wait at once.
        for (int attempt = 0; attempt < 100; attempt++) {
            if (SYSFS_GPIO_Direction(line, output) == 0)
                return true;
            if (errno != EACCES)
                return false;
            const timespec ten_ms{0, 10000000};
            nanosleep(&ten_ms, nullptr);
        }
        return false;
    }

    int base_;
    std::set<int> exported_;
    std::map<int, bool> found_output_;
};


// The base of the header's chip among /sys/class/gpio/gpiochipN, found by
// its label; nothing, with the reason in error, when no chip has it.
std::optional<int> sysfs_base(std::string &error)
{
    std::string seen;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/sys/class/gpio", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("gpiochip", 0) != 0)
            continue;
        const std::string label = read_word(entry.path() / "label");
        if (header_label(label))
            return std::atoi(read_word(entry.path() / "base").c_str());
        seen += (seen.empty() ? "" : ", ") + entry.path().string() + " (" + label + ")";
    }
    error = no_header_chip("/sys/class/gpio", seen);
    return std::nullopt;
}

bool any_gpiochip()
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/dev", ec))
        if (entry.path().filename().string().rfind("gpiochip", 0) == 0)
            return true;
    return false;
}

// Lives at namespace scope because each ChardevGpio made by open_chardev keeps a reference to it.
GpioCalls system_calls;

std::unique_ptr<GpioLines> open_chardev(const char *name, std::string &error)
{
    std::string path;
    if (!name) {
        path = find_header_chip("/dev", error);
        if (path.empty())
            return nullptr;
    } else {
        // A chip name, as libgpiod took it, or a path.
        path = std::string_view(name).find('/') == std::string_view::npos ? std::string("/dev/") + name : name;
    }
    return open_chardev_gpio(path, system_calls, error);
}

} // namespace

std::string find_header_chip(const std::string &dir, std::string &error)
{
    // Integer keys put gpiochip2 before gpiochip10, which sorting by name would not.
    std::map<int, std::string> chips; // by number: the lowest that fits wins
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        char *end = nullptr;
        // Parsing starts after the 8 letters of "gpiochip". The test below drops a name with no
        // digits or with something after them; other names give -1, which stops that test before
        // it uses the null end.
        const long n = name.rfind("gpiochip", 0) == 0 ? std::strtol(name.c_str() + 8, &end, 10) : -1;
        if (n >= 0 && end != name.c_str() + 8 && *end == '\0')
            chips[static_cast<int>(n)] = entry.path().string();
    }
    std::string seen, refused;
    int refused_error = 0;
    for (const auto &[n, path] : chips) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (refused_error == 0) {
                refused_error = errno;
                refused = path;
            }
            continue;
        }
        gpiochip_info info{};
        const bool told = ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) == 0;
        close(fd);
        if (!told)
            continue;
        // The label is a fixed-size array, so its length is bounded by the array and not by a
        // terminator alone.
        const std::string label(info.label, strnlen(info.label, sizeof info.label));
        if (header_label(label))
            return path;
        seen += (seen.empty() ? "" : ", ") + path + " (" + label + ")";
    }
    // A chip that could not be opened may be the header's, so the first such error is reported
    // ahead of the list of labels seen.
    error = refused_error ? access_advice(refused, refused_error) : no_header_chip(dir, seen);
    return "";
}

int GpioCalls::open(const char *path, int flags)
{
    // The leading :: reaches the system call; without it the member would find its own name.
    return ::open(path, flags);
}

int GpioCalls::ioctl(int fd, unsigned long request, void *arg)
{
    return ::ioctl(fd, request, arg);
}

int GpioCalls::close(int fd)
{
    return ::close(fd);
}

std::unique_ptr<GpioLines> open_chardev_gpio(const std::string &path, GpioCalls &calls, std::string &error)
{
    const int chip = calls.open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (chip < 0) {
        error = access_advice(path, errno);
        return nullptr;
    }
    return std::make_unique<ChardevGpio>(chip, calls);
}

std::unique_ptr<GpioLines> open_gpio(std::string &error)
{
    const char *chosen = std::getenv("OSTREL_GPIO_CHIP");
    const bool sysfs = chosen && std::strcmp(chosen, "sysfs") == 0;
    // A chip named by the user goes to the character device even if /dev shows none, and a failure
    // there is returned without trying sysfs.
    if (!sysfs && (chosen || any_gpiochip()))
        return open_chardev(chosen, error);
    if (std::filesystem::exists("/sys/class/gpio/export")) {
        const std::optional<int> base = sysfs_base(error);
        return base ? std::make_unique<SysfsGpio>(*base) : nullptr;
    }
    error = sysfs ? "/sys/class/gpio/export is missing: this kernel has no sysfs GPIO"
                  : "no GPIO device (/dev/gpiochip0 or /sys/class/gpio): this board needs a kernel with its GPIO driver";
    return nullptr;
}

} // namespace linux_board
