// The bus statistics, one line on standard error at close and at exit.
#pragma once

#include "output.h"
#include "write_failure.h"

namespace sim {

class StatsLine : public Output {
public:

    void close(const Moment &m) override { say(m); }
    // Once only for a close and the exit after it.
    void exit(const Moment &m, bool changed) override
    {
        if (changed)
            say(m);
    }

private:
    void say(const Moment &m);

    WriteFailure failure_;
};

} // namespace sim
