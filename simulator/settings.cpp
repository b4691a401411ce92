/*
 * Turns the text of the board's settings into typed values in a Settings. read_settings asks
 * lookup for one variable after another. A null answer leaves the field as the caller passed it,
 * except the view, which first gets a default from stderr_is_tty. Small parsers check form and
 * range, and the first value refused ends the read with a message, so fields set before it keep
 * their new values. The second module is checked against the pins of the first, so that block has
 * to follow the first module's.
 */
#include "settings.h"

#include <charconv>
#include <string_view>

namespace sim {

namespace {

bool ends_with(std::string_view s, std::string_view tail)
{
    // The size test has to come first: with a shorter s the subtraction would wrap round and
    // substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Takes the whole text as one decimal number from lo to hi, both included. from_chars skips no
// blanks and takes no plus sign, and it reports overflow through ec. It stops quietly at the first
// foreign character, so "12x" yields 12 and is refused because end falls short of the text's end.
// On failure out keeps its old value, which lets callers pass a setting directly.
template <typename T>
bool parse_number(std::string_view text, T &out, T lo, T hi)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

// The outputs built without their library (simulator/CMakeLists.txt).
[[maybe_unused]] std::optional<std::string> built_without(const char *name, const char *library)
{
    return std::string(name) + ": built without " + library;
}

// For example OSTREL_SIM_SCALE='40': expected a whole number from 1 to 32.
std::string bad(const char *name, std::string_view value, const char *expected)
{
    return std::string(name) + "='" + std::string(value) + "': expected " + expected;
}

bool starts_with(std::string_view s, std::string_view head)
{
    // substr cuts the length down to what s has, so a shorter s compares unequal and needs no size
    // test.
    return s.substr(0, head.size()) == head;
}

// "N" or "N-M", from 1, N <= M.
bool parse_range(std::string_view text, uint64_t &first, uint64_t &last)
{
    // Without a dash substr(0, npos) is the whole text, so "5" gives 5 to 5. For "3-7" the first
    // number becomes the lower limit of the second, which is how "7-3" is refused. By then first
    // has already been written.
    const size_t dash = text.find('-');
    if (!parse_number<uint64_t>(text.substr(0, dash), first, 1, UINT64_MAX))
        return false;
    if (dash == std::string_view::npos) {
        last = first;
        return true;
    }
    return parse_number<uint64_t>(text.substr(dash + 1), last, first, UINT64_MAX);
}

// KEY=VALUE[,KEY=VALUE...]: address, com, mirror; for the second module also
// bus, rst, dc, cs. Empty when taken, else what was expected.
std::string parse_module(std::string_view text, Settings::Module &m, bool second)
{
    // Built up front because every refusal below returns this same text, whichever item was at
    // fault.
    const std::string expected = std::string("KEY=VALUE[,KEY=VALUE...] with address=0x3C|0x3D, com=0..127, mirror=x|y|xy") +
                                 (second ? ", bus=i2c|spi, rst=N, dc=N, cs=N (GPIO 0..53)" : "");
    if (text.empty())
        return expected;
    // One item per turn: "com=3,mirror=x" sets com, drops six characters and goes on with
    // "mirror=x". A trailing comma leaves an empty item, which has no '=' and is refused. Items
    // are stored as they are read, so those before a bad one stay in m, and a repeated key takes
    // its last value.
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return expected;
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        int n = 0;
        if (key == "address") {
            if (value == "0x3C" || value == "0x3c")
                m.address = 0x3C;
            else if (value == "0x3D" || value == "0x3d")
                m.address = 0x3D;
            else
                return expected;
        } else if (key == "com") {
            if (!parse_number<int>(value, m.com, 0, 127))
                return expected;
        } else if (key == "mirror") {
            if (value != "x" && value != "y" && value != "xy" && value != "yx")
                return expected;
            // Both flags are set by every mirror item, so "mirror=x,mirror=y" ends as y alone;
            // both axes need xy or yx.
            m.mirror_x = value.find('x') != std::string_view::npos;
            m.mirror_y = value.find('y') != std::string_view::npos;
        } else if (second && key == "bus") {
            if (value == "i2c")
                m.bus = Settings::Panel::I2c;
            else if (value == "spi")
                m.bus = Settings::Panel::Spi;
            else
                return expected;
        } else if (second && (key == "rst" || key == "dc" || key == "cs")) {
            if (!parse_number<int>(value, n, 0, 53))
                return expected;
            (key == "rst" ? m.rst : key == "dc" ? m.dc : m.cs) = n;
        } else {
            // Reached by unknown keys, and for the first module also by bus, rst, dc and cs.
            return expected;
        }
        if (comma == std::string_view::npos)
            return "";
        text.remove_prefix(comma + 1);
    }
}

} // namespace

uint32_t core_clock_of(std::string_view pi)
{
    struct Model {
        std::string_view name;
        uint32_t core_hz;
    };
    // The firmware's defaults.
    static constexpr Model models[] = {{"1", 250000000},    {"2", 250000000},    {"3", 400000000},
                                       {"4", 500000000},    {"zero", 400000000}, {"zero2", 400000000}};
    // The name has to match exactly. No model has a clock of 0, so 0 is free to mean an unknown
    // name.
    for (const Model &m : models)
        if (m.name == pi)
            return m.core_hz;
    return 0;
}

std::optional<std::string> read_settings(Settings &s, const Lookup &lookup, bool stderr_is_tty)
{
    // Set before any variable is read, so that OSTREL_SIM_VIEW further down can override it.
    s.view = stderr_is_tty ? Settings::View::Tty : Settings::View::None;

    if (const char *v = lookup("OSTREL_SIM_CLOCK")) {
        std::string_view t = v;
        if (t == "real")
            s.clock = Settings::Clock::Real;
        else if (t == "virtual")
            s.clock = Settings::Clock::Virtual;
        else
            return bad("OSTREL_SIM_CLOCK", t, "real or virtual");
    }
    if (const char *v = lookup("OSTREL_SIM_I2C_HZ")) {
        if (!parse_number<uint32_t>(v, s.i2c_hz, 0, 10000000))
            return bad("OSTREL_SIM_I2C_HZ", v, "a clock in Hz from 0 to 10000000");
    }
    if (const char *v = lookup("OSTREL_SIM_TRACE")) {
        // A variable that is set but empty is refused, not taken as unset: an empty trace in
        // Settings already means no trace.
        if (*v == '\0')
            return bad("OSTREL_SIM_TRACE", v, "a file name");
        s.trace = v;
    }
    if (const char *v = lookup("OSTREL_SIM_SNAPSHOT")) {
        if (!ends_with(v, ".pbm") && !ends_with(v, ".png"))
            return bad("OSTREL_SIM_SNAPSHOT", v, "a file name ending in .pbm or .png");
        s.snapshot = v;
#ifndef OSTREL_SIM_PNG
        // A .pbm snapshot needs no library, so a build without libpng refuses the PNG name alone.
        if (ends_with(v, ".png"))
            return built_without("OSTREL_SIM_SNAPSHOT", "libpng");
#endif
    }
    if (const char *v = lookup("OSTREL_SIM_SCALE")) {
        if (!parse_number<int>(v, s.scale, 1, 32))
            return bad("OSTREL_SIM_SCALE", v, "a whole number from 1 to 32");
    }
    if (const char *v = lookup("OSTREL_SIM_FRAMES")) {
        if (*v == '\0')
            return bad("OSTREL_SIM_FRAMES", v, "a directory");
        s.frames = v;
    }
    if (const char *v = lookup("OSTREL_SIM_RECORD")) {
        if (!ends_with(v, ".gif"))
            return bad("OSTREL_SIM_RECORD", v, "a file name ending in .gif");
        s.record = v;
#ifndef OSTREL_SIM_GIF
        return built_without("OSTREL_SIM_RECORD", "giflib");
#endif
    }
    if (const char *v = lookup("OSTREL_SIM_STATS")) {
        std::string_view t = v;
        if (t == "1")
            s.stats = true;
        else if (t == "0")
            s.stats = false;
        else
            return bad("OSTREL_SIM_STATS", t, "1 or 0");
    }
    if (const char *v = lookup("OSTREL_SIM_VIEW")) {
        std::string_view t = v;
        if (t == "tty")
            s.view = Settings::View::Tty;
        else if (t == "window") {
#ifndef OSTREL_SIM_SDL2
            return built_without("OSTREL_SIM_VIEW=window", "SDL2");
#endif
            s.view = Settings::View::Window;
        }
        else if (t == "none")
            s.view = Settings::View::None;
        else
            return bad("OSTREL_SIM_VIEW", t, "tty, window or none");
    }
    if (const char *v = lookup("OSTREL_SIM_PANEL")) {
        std::string_view t = v;
        if (t == "i2c")
            s.panel = Settings::Panel::I2c;
        else if (t == "spi")
            s.panel = Settings::Panel::Spi;
        else
            return bad("OSTREL_SIM_PANEL", t, "i2c or spi");
    }
    if (const char *v = lookup("OSTREL_SIM_MODULE")) {
        if (std::string expected = parse_module(v, s.module, false); !expected.empty())
            return bad("OSTREL_SIM_MODULE", v, expected.c_str());
    }
    if (const char *v = lookup("OSTREL_SIM_MODULE2")) {
        // Filled as a local copy and stored in s.module2 after the last check, so a refused value
        // leaves module2 as it was. The three pins start away from the first module's 27, 25 and
        // 8, so a value that names no pins passes the comparison below.
        Settings::Module second;
        second.rst = 22;
        second.dc = 24;
        second.cs = 7;
        if (std::string expected = parse_module(v, second, true); !expected.empty())
            return bad("OSTREL_SIM_MODULE2", v, expected.c_str());
        // Two modules on the pins of one cannot be told apart.
        const Settings::Module &first = s.module;
        if (second.rst == first.rst || second.dc == first.dc || second.cs == first.cs)
            return bad("OSTREL_SIM_MODULE2", v, "pins other than the first module's (RST 27, D/C 25, CS 8)");
        s.module2 = second;
    }
    // The range is parsed inside the condition: "nack:3-5" stores 3 and 5 and selects Nack, while
    // a malformed range such as "nack:0" falls through to the message like an unknown word.
    if (const char *v = lookup("OSTREL_SIM_FAIL")) {
        std::string_view t = v;
        if (t == "init")
            s.fail = Settings::Fail::Init;
        else if (t == "i2c-begin")
            s.fail = Settings::Fail::I2cBegin;
        else if (t == "spi-begin")
            s.fail = Settings::Fail::SpiBegin;
        else if (t == "no-panel")
            s.fail = Settings::Fail::NoPanel;
        else if (starts_with(t, "nack:") && parse_range(t.substr(5), s.nack_first, s.nack_last))
            s.fail = Settings::Fail::Nack;
        else
            return bad("OSTREL_SIM_FAIL", t, "init, i2c-begin, spi-begin, no-panel, nack:N or nack:N-M (I2C writes from 1)");
    }
    if (const char *v = lookup("OSTREL_SIM_SIGINT_AT")) {
        std::string_view t = v;
        // A bare number counts board calls, so Call is assumed until a prefix says otherwise. The
        // prefix is cut from t, leaving the digits: "picture:12" becomes Picture with 12. The
        // message still quotes v, the value as it was given.
        s.sigint = Settings::SigintAt::Call;
        if (starts_with(t, "picture:")) {
            s.sigint = Settings::SigintAt::Picture;
            t.remove_prefix(8);
        } else if (starts_with(t, "ms:")) {
            s.sigint = Settings::SigintAt::Ms;
            t.remove_prefix(3);
        }
        const bool ms = s.sigint == Settings::SigintAt::Ms;
        // Calls and pictures count from 1, but a time of 0 ms is allowed. The upper limit for ms,
        // 18446744073709, is the largest T that can be multiplied by 1000000 without overflowing
        // 64 bits.
        if (!parse_number<uint64_t>(t, s.sigint_at, ms ? 0 : 1, ms ? UINT64_MAX / 1000000 : UINT64_MAX))
            return bad("OSTREL_SIM_SIGINT_AT", v, "a board call number from 1, picture:N (from 1) or ms:T");
    }
    if (const char *v = lookup("OSTREL_SIM_PI")) {
        const uint32_t core = core_clock_of(v);
        if (core == 0)
            return bad("OSTREL_SIM_PI", v, "1, 2, 3, 4, zero or zero2");
        // Name and clock are stored together, after the name is known to be good, so the two
        // cannot disagree.
        s.pi = v;
        s.core_hz = core;
    }
    if (const char *v = lookup("OSTREL_SIM_PINS")) {
        std::string_view t = v;
        if (t == "inputs")
            s.bus_pins_inputs = true;
        else if (t == "alt0")
            s.bus_pins_inputs = false;
        else
            return bad("OSTREL_SIM_PINS", t, "alt0 or inputs");
    }
    return std::nullopt;
}

} // namespace sim
