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
    enum class Fail { None, Init, I2cBegin, NoPanel };

    Clock clock = Clock::Real;
    uint32_t i2c_hz = 100000; // 0: the bus takes no time
    std::string trace;        // file for the call trace, or empty
    std::string snapshot;     // .pbm or .png file for the glass, or empty
    int scale = 1;            // enlargement of a PNG snapshot
    std::string frames;       // directory for numbered pictures, or empty
    std::string record;       // .gif file for an animation of the pictures, or empty
    bool stats = false;
    View view = View::None;
    Fail fail = Fail::None;
    uint64_t sigint_at = 0; // raise SIGINT as board call number N begins (tests); 0: never
};

using Lookup = std::function<const char *(const char *)>;

// Reads every setting through lookup (getenv by default). On a malformed value
// returns a one-line message naming the variable; settings is then partly set.
std::optional<std::string> read_settings(Settings &settings, const Lookup &lookup, bool stderr_is_tty);

} // namespace sim
