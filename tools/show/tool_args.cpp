/*
 * Walks a command line and collects the panel options shared by tools. next() steps to an argument
 * and splits off a value joined by "="; value() hands over that value or takes the following
 * argument. next_own() runs the two for the panel's options through take_panel_option(), which
 * adds key and value pairs to PanelArgs, and returns to the caller only for an option of its own.
 * Errors are recorded with fail() and end the walk.
 */
#include "tool_args.h"

#include <algorithm>
#include <cctype>

namespace tool {

bool Args::next()
{
    if (++i_ >= argc_)
        return false;
    const std::string a = argv_[i_];
    const size_t eq = a.find('=');
    // Only the first "=" splits, so --text=a=b has the value a=b, and --text= has an empty value
    // rather than none. An argument with a single dash or no dash is kept whole.
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
        name_ = a.substr(0, eq);
        inline_value_ = a.substr(eq + 1);
    } else {
        name_ = a;
        inline_value_.reset();
    }
    return true;
}

std::optional<std::string> Args::value()
{
    // The joined value is used up here, so a second call would move on to the next argument.
    if (inline_value_)
        return std::exchange(inline_value_, std::nullopt);
    if (i_ + 1 >= argc_) {
        fail(name_ + " needs a value");
        return std::nullopt;
    }
    // The next argument is taken whatever it looks like: in --text --clear the text is "--clear".
    return argv_[++i_];
}

// False means the end of the arguments, a call for help or a failure; the caller tells them apart
// by help and failed(). Arguments after --help are not read.
bool Args::next_own(PanelArgs &panel, bool &help)
{
    while (!failed() && next()) {
        if (name_ == "-h" || name_ == "--help") {
            help = true;
            return false;
        }
        if (!take_panel_option(*this, panel))
            return true;
    }
    return false;
}

void Args::fail_unknown(const std::string &hint)
{
    // A word without a dash gets the hint, as someone may have typed the text with no option
    // before it.
    if (name_.rfind("-", 0) == 0)
        fail("unknown option '" + name_ + "'");
    else
        fail("no arguments besides options, not '" + name_ + "'" + (hint.empty() ? "" : " (" + hint + ")"));
}

std::optional<uint64_t> whole_number(std::string_view text, uint64_t lo, uint64_t hi)
{
    // Nineteen digits at most come to 9999999999999999999, which fits in 64 bits, so the sum below
    // cannot overflow. Signs and spaces are refused, leading zeros are not: "007" is 7.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

bool PanelArgs::has(std::string_view key) const
{
    // Only options from the command line are looked at, not what the config file sets.
    return std::any_of(settings.begin(), settings.end(), [&](const auto &s) { return s.first == key; });
}

const char kPanelSynopsis[] = "[--config FILE] [--bus i2c|spi] [--address 0x3C|0x3D] [--bus-hz HZ] [--spi-hz HZ]";

const char kPanelHelp[] =
    "  --config FILE     panel settings (key = value lines); without it the first that\n"
    "                    exists of $OSTREL_CONFIG, $XDG_CONFIG_HOME/ostrel/panel.conf\n"
    "                    (~/.config/ostrel/panel.conf) and /etc/ostrel/panel.conf\n"
    "  --bus BUS         i2c (default) or spi: the bus the module is strapped for\n"
    "  --address ADDR    the panel's I2C address, 0x3C (default) or 0x3D\n"
    "  --bus-hz HZ       the I2C clock in Hz (default: as the bus runs)\n"
    "  --spi-hz HZ       with --bus spi: the SPI clock in Hz (default 4000000)\n"
    "  --contrast N      contrast, 0 to 255\n"
    "  --invert          lit pixels dark and dark ones lit\n"
    "  --rotate DEG      the picture turned clockwise by 0, 90, 180 or 270 degrees\n";

// True means the option was the panel's, even when its value was missing or bad; the caller finds
// that through failed(). False comes before value() is called, so the caller can still take the
// value itself.
bool take_panel_option(Args &args, PanelArgs &panel)
{
    const std::string &n = args.name();
    if (n == "--invert") {
        if (args.has_inline_value())
            args.fail("--invert takes no value");
        panel.settings.emplace_back("invert", "1");
        return true;
    }
    if (n != "--config" && n != "--bus" && n != "--address" && n != "--bus-hz" && n != "--spi-hz" &&
        n != "--contrast" && n != "--rotate")
        return false;
    const auto v = args.value();
    if (!v)
        return true;
    const auto bad = [&](const std::string &wanted) { args.fail(n + " needs " + wanted + ", not '" + *v + "'"); };
    if (n == "--config") {
        if (v->empty())
            bad("a file");
        panel.config = *v;
    } else if (n == "--bus") {
        if (*v != "i2c" && *v != "spi")
            bad("i2c or spi");
        panel.settings.emplace_back("bus", *v);
    } else if (n == "--address") {
        std::string lower = *v;
        // The lower-case copy is for the comparison alone; the setting keeps the spelling given.
        // tolower needs an unsigned char, as a negative value is undefined for it.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower != "0x3c" && lower != "0x3d")
            bad("0x3C or 0x3D");
        panel.settings.emplace_back("address", *v);
    } else if (n == "--bus-hz" || n == "--spi-hz") {
        if (!whole_number(*v, 1, UINT32_MAX))
            bad("a whole number of Hz from 1 to 4294967295");
        // The setting's key differs from the option's name: --bus-hz is stored as i2c_hz. The text
        // is stored, not the number, and a repeated option adds a second entry.
        panel.settings.emplace_back(n == "--bus-hz" ? "i2c_hz" : "spi_hz", *v);
    } else if (n == "--contrast") {
        if (!whole_number(*v, 0, 255))
            bad("a whole number from 0 to 255");
        panel.settings.emplace_back("contrast", *v);
    } else {
        if (*v != "0" && *v != "90" && *v != "180" && *v != "270")
            bad("0, 90, 180 or 270");
        panel.settings.emplace_back("rotate", *v);
    }
    return true;
}

} // namespace tool
