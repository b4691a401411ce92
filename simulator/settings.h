// Settings of the simulated board. They describe the simulated hardware and
// how it is watched, and are read from OSTREL_SIM_* environment variables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sim {

struct Settings {
    enum class Clock { Real, Virtual };
    enum class View { Tty, Window, None };
    enum class Fail { None, Init, I2cBegin, NoPanel, Nack };
    // A SIGINT raised by the board at a chosen moment (tests): as board call
    // number N begins, right after picture N has settled, or once the board's
    // clock reaches N ms.
    enum class SigintAt { Never, Call, Picture, Ms };

    Clock clock = Clock::Real;
    uint32_t i2c_hz = 100000; // until the program sets one; 0: the bus takes no time
    std::string trace;        // file for the call trace, or empty
    std::string snapshot;     // .pbm or .png file for the glass, or empty
    int scale = 1;            // enlargement of a PNG snapshot
    std::string frames;       // directory for numbered pictures, or empty
    std::string record;       // .gif file for an animation of the pictures, or empty
    bool stats = false;
    View view = View::None;
    Fail fail = Fail::None;
    uint64_t nack_first = 0, nack_last = 0; // Fail::Nack: I2C writes N to M since start-up, from 1
    SigintAt sigint = SigintAt::Never;
    uint64_t sigint_at = 0; // the N of sigint
};

using Lookup = std::function<const char *(const char *)>;

// Reads every setting through lookup (getenv by default). On a malformed value
// returns a one-line message naming the variable; settings is then partly set.
std::optional<std::string> read_settings(Settings &settings, const Lookup &lookup, bool stderr_is_tty);

} // namespace sim
