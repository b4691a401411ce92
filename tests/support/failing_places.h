// Places where writing fails, for the tests of the outputs' failures.
#pragma once

#include <string>

#include "run_process.h"

// A device that takes no bytes (ENOSPC), like /dev/full, at dir/name. As root
// it is a node of its own, so that code which wrongly replaces its target
// instead of writing to it cannot replace the system's /dev/full.
std::string full_device(const std::string &dir, const std::string &name = "full");

// Child set-ups for run_process. As nobody: a directory made by the tests
// cannot be written (needs root to switch users). In a private mount
// namespace: dir is a tmpfs filled to the last byte (needs root).
ChildSetup as_nobody();
ChildSetup with_full_tmpfs(const std::string &dir);
