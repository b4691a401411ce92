// The outputs the settings choose: the one place that knows them all.
#pragma once

#include <memory>
#include <vector>

#include "output.h"
#include "settings.h"

namespace sim {

// In the order they hear each event.
std::vector<std::unique_ptr<Output>> outputs_for(const Settings &settings);

} // namespace sim
