// The outputs the settings choose: the one place that knows them all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output.h"
#include "settings.h"

namespace sim {

// In the order they hear each event.
std::vector<std::unique_ptr<Output>> outputs_for(const Settings &settings);

// The second module's: its pictures as the first one's, each named with "-2"
// before the extension (glass-2.png, demo-2.gif, a frames-2 directory). The
// trace, the statistics and the views are the board's, with the first.
std::vector<std::unique_ptr<Output>> outputs_for_second(const Settings &settings);

// path with suffix before its extension (that of its last component), or at
// its end when it has none; a directory's trailing slashes go first.
std::string with_suffix(const std::string &path, const std::string &suffix, bool directory);

} // namespace sim
