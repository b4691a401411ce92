// The bus statistics, one line on standard error at close and at exit.
#pragma once

#include <cstdint>

#include "output.h"
#include "write_failure.h"

namespace sim {

class StatsLine : public Output {
public:
    explicit StatsLine(uint32_t i2c_hz) : i2c_hz_(i2c_hz) {}

    void close(const Moment &m) override { say(m); }
    // Once only for a close and the exit after it.
    void exit(const Moment &m, bool changed) override
    {
        if (changed)
            say(m);
    }

private:
    void say(const Moment &m);

    uint32_t i2c_hz_;
    WriteFailure failure_;
};

} // namespace sim
