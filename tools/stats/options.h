// ostrel-stats's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "care.h"
#include "tool_args.h"

namespace stats {

struct Options {
    tool::PanelArgs panel;
    uint64_t interval_us = 2000000;
    int shift_minutes = 5;
    std::optional<Window> dim, blank;
    std::string root;              // "": the machine's own /proc and /sys, and /
    std::optional<int> now;        // the time of day at start; else the system's
    bool help = false;
};

struct Parsed {
    Options options;
    std::string error; // not empty: a usage error, in one line
};

Parsed parse_options(int argc, const char *const *argv);

extern const char kUsage[];
// The synopsis and what --help shows.
std::string help_text();

} // namespace stats
