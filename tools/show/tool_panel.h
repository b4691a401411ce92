// The panel as the tools open it: settings from the defaults, the tool's
// own, the config file and the command line, in that order; stop requests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ostrel/panel.h"
#include "tool_args.h"

namespace tool {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The settings: the defaults, then before_file (the tool's own defaults),
// the file (--config, else the first of the usual places that exists), the
// options, then after_file (what the tool insists on). "" when done, else
// one line saying what is wrong (a broken file by its name and line).
std::string panel_config(const PanelArgs &args, const Settings &before_file, const Settings &after_file,
                         ostrel_panel_config &config);

// SIGINT, SIGTERM and SIGHUP ask the panel's waits to stop, and cut a read
// of standard input short; SIGPIPE is ignored, so that the panel is always
// released.
void catch_stops();

} // namespace tool
