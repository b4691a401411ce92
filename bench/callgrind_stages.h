// Benches that count their own instructions: a program runs itself under
// valgrind's callgrind and prints what each of its stages cost. Build
// Release for the figures.
#pragma once

#include <cstddef>

namespace bench {

// A stage: what it needs set up before each run (not counted) and what it
// does (counted).
struct Stage {
    const char *name;
    void (*setup)();
    void (*run)();
};

// Under callgrind (collection off at start): each stage run once uncounted,
// so that what is counted is a program already running (library symbols
// bound, caches warm), then once counted, in a dump named after it.
void count_each(const Stage *stages, size_t n);

// Not under valgrind: runs this program again under callgrind and prints one
// line per stage, its name and instructions; 0, or 1 with the reason on
// standard error. `program` names this one in messages.
int run_under_callgrind(const char *program, size_t stages);

} // namespace bench
