// Places where writing fails, for the tests of the outputs' failures.
#pragma once

#include <string>

// A device that takes no bytes (ENOSPC), like /dev/full, at dir/name. As root
// it is a node of its own, so that code which wrongly replaces its target
// instead of writing to it cannot replace the system's /dev/full.
std::string full_device(const std::string &dir, const std::string &name = "full");
