/*
 * Formats the bus counters of a Moment as one line on standard error and passes a failed write on
 * to the failure record.
 */
#include "stats_output.h"

#include <cerrno>
#include <cstdio>

#include "board.h"

namespace sim {

void StatsLine::say(const Moment &m)
{
    const BusStats &s = m.stats;
    // The flush is tried only once fprintf has succeeded; either one failing makes ok false.
    const bool ok = fprintf(stderr,
                            "sim: %llu i2c writes, %llu payload bytes, %llu wire bits, %.1f ms bus time at %u Hz, "
                            "%llu pictures\n",
                            static_cast<unsigned long long>(s.writes), static_cast<unsigned long long>(s.payload_bytes),
                            static_cast<unsigned long long>(s.wire_bits), m.bus_ms, m.i2c_hz,
                            static_cast<unsigned long long>(s.pictures)) > 0 &&
                    fflush(stderr) == 0;
    if (!ok)
        failure_.report("the statistics to standard error", errno);
}

} // namespace sim
