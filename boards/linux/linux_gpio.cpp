#include "linux_gpio.h"

#include <fcntl.h>
#include <gpiod.h>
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
    bool holds(int pin) const override { return output_.count(pin) != 0; }

protected:
    static bool lookup(const std::map<int, bool> &m, int pin)
    {
        auto it = m.find(pin);
        return it != m.end() && it->second;
    }
    bool latch(int pin) const { return lookup(latch_, pin); }
    bool is_output(int pin) const { return lookup(output_, pin); }

    std::map<int, bool> latch_;
    std::map<int, bool> output_;
};

// The GPIO character device. The lines of the 40-pin header are the chip's
// offsets 0 to 27 on every Pi.
class ChardevGpio final : public HeldPins {
public:
    explicit ChardevGpio(gpiod_chip *chip) : chip_(chip) {}
    ~ChardevGpio() override
    {
        release_all();
        gpiod_chip_close(chip_);
    }

    bool set_mode(int pin, bool output, std::string &why) override
    {
        gpiod_line *line = gpiod_chip_get_line(chip_, static_cast<unsigned>(pin));
        if (!line) {
            why = std::strerror(errno);
            return false;
        }
        if (gpiod_line_is_requested(line))
            gpiod_line_release(line);
        const int rc = output ? gpiod_line_request_output(line, kConsumer, latch(pin))
                              : gpiod_line_request_input(line, kConsumer);
        if (rc != 0) {
            why = refusal(errno);
            return false;
        }
        output_[pin] = output;
        return true;
    }

    void write(int pin, bool high) override
    {
        latch_[pin] = high;
        gpiod_line *line = gpiod_chip_get_line(chip_, static_cast<unsigned>(pin));
        if (line && is_output(pin))
            gpiod_line_set_value(line, high);
    }

    int read(int pin) override
    {
        gpiod_line *line = gpiod_chip_get_line(chip_, static_cast<unsigned>(pin));
        if (!line)
            return 0;
        if (gpiod_line_is_requested(line))
            return gpiod_line_get_value(line) == 1;
        // Not ours: look without changing its direction.
        const gpiod_line_request_config as_is{kConsumer, GPIOD_LINE_REQUEST_DIRECTION_AS_IS, 0};
        if (gpiod_line_request(line, &as_is, 0) != 0)
            return 0;
        const int level = gpiod_line_get_value(line) == 1;
        gpiod_line_release(line);
        return level;
    }

    void release_all() override
    {
        for (const auto &[pin, output] : output_)
            if (gpiod_line *line = gpiod_chip_get_line(chip_, static_cast<unsigned>(pin)))
                gpiod_line_release(line);
        output_.clear();
    }

private:
    gpiod_chip *chip_;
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
            exported_.insert(line);
        }
        if (!direction(line, output)) {
            why = access_advice("/sys/class/gpio/gpio" + std::to_string(line) + "/direction", errno);
            return false;
        }
        output_[pin] = output;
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
        for (int line : exported_)
            SYSFS_GPIO_Unexport(line);
        exported_.clear();
        output_.clear();
    }

private:
    // udev gives the gpio group the new line's files a moment after export:
    // until then they refuse a user who is not root.
    static bool direction(int line, bool output)
    {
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
};

std::string read_word(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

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

std::unique_ptr<GpioLines> open_chardev(const char *name, std::string &error)
{
    std::string found;
    if (!name) {
        found = find_header_chip("/dev", error);
        if (found.empty())
            return nullptr;
        name = found.c_str();
    }
    gpiod_chip *chip = gpiod_chip_open_lookup(name);
    if (!chip) {
        error = access_advice(name, errno);
        return nullptr;
    }
    return std::make_unique<ChardevGpio>(chip);
}

} // namespace

std::string find_header_chip(const std::string &dir, std::string &error)
{
    std::map<int, std::string> chips; // by number: the lowest that fits wins
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        char *end = nullptr;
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
        const std::string label(info.label, strnlen(info.label, sizeof info.label));
        if (header_label(label))
            return path;
        seen += (seen.empty() ? "" : ", ") + path + " (" + label + ")";
    }
    error = refused_error ? access_advice(refused, refused_error) : no_header_chip(dir, seen);
    return "";
}

std::unique_ptr<GpioLines> open_gpio(std::string &error)
{
    const char *chosen = std::getenv("OSTREL_GPIO_CHIP");
    const bool sysfs = chosen && std::strcmp(chosen, "sysfs") == 0;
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
