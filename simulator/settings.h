// Settings of the simulated board. They describe the simulated hardware and
// how it is watched, and are read from OSTREL_SIM_* environment variables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct Settings {
    enum class Clock { Real, Virtual };
    enum class View { Tty, Window, None };
    enum class Panel { I2c, Spi }; // the bus the module's straps choose
    enum class Fail { None, Init, I2cBegin, SpiBegin, NoPanel, Nack };
    // A SIGINT raised by the board at a chosen moment (tests): as board call
    // number N begins, right after picture N has settled, or once the board's
    // clock reaches N ms.
    enum class SigintAt { Never, Call, Picture, Ms };

    // A module as sold (OSTREL_SIM_MODULE, _MODULE2): its address strap, the
    // COM line its glass's top line is wired to, a mirrored glass; the second
    // one also its bus and the GPIOs of its lines.
    struct Module {
        int address = -1; // 0x3C or 0x3D strapped; -1: chosen by its D/C pin
        int com = 0;
        bool mirror_x = false, mirror_y = false;
        Panel bus = Panel::I2c; // the second module's (the first's is `panel`)
        int rst = 27, dc = 25, cs = 8;
    };

    Clock clock = Clock::Real;
    uint32_t i2c_hz = 100000; // until the program sets one; 0: the bus takes no time
    std::string trace;        // file for the call trace, or empty
    std::string snapshot;     // .pbm or .png file for the glass, or empty
    int scale = 1;            // enlargement of a PNG snapshot
    std::string frames;       // directory for numbered pictures, or empty
    std::string record;       // .gif file for an animation of the pictures, or empty
    bool stats = false;
    View view = View::None;
    Panel panel = Panel::I2c;
    Module module;
    std::optional<Module> module2; // rst 22, dc 24, cs 7 unless told
    Fail fail = Fail::None;
    uint64_t nack_first = 0, nack_last = 0; // Fail::Nack: I2C writes N to M since start-up, from 1
    SigintAt sigint = SigintAt::Never;
    uint64_t sigint_at = 0; // the N of sigint
    // The Pi modelled (OSTREL_SIM_PI): its name as the setting gives it, and
    // the core clock its firmware runs the I2C and SPI masters from.
    std::string pi = "2";
    uint32_t core_hz = 250000000;
    // The bus pins (GPIO 2, 3, 7 to 11) at start: ALT0, as the kernel's
    // drivers leave them, or inputs (OSTREL_SIM_PINS=inputs).
    bool bus_pins_inputs = false;
};

// The core clock of a Pi model as OSTREL_SIM_PI names it ("1", "2", "3", "4",
// "zero", "zero2"); 0 for another name.
uint32_t core_clock_of(std::string_view pi);

using Lookup = std::function<const char *(const char *)>;

// Reads every setting through lookup (getenv by default). On a malformed value
// returns a one-line message naming the variable; settings is then partly set.
std::optional<std::string> read_settings(Settings &settings, const Lookup &lookup, bool stderr_is_tty);

} // namespace sim
