#include "stats_output.h"

#include <cerrno>
#include <cstdio>

#include "board.h"

namespace sim {

void StatsLine::say(const Moment &m)
{
    const BusStats &s = m.stats;
    char spi[128] = "";
    // The SPI master's figures once it has sent anything.
    if (m.spi.writes != 0)
        snprintf(spi, sizeof spi, ", %llu spi writes, %llu spi bytes, %.1f ms spi time at %u Hz",
                 static_cast<unsigned long long>(m.spi.writes), static_cast<unsigned long long>(m.spi.bytes),
                 static_cast<double>(m.spi.ns) / 1e6, m.spi_hz);
    const bool ok = fprintf(stderr,
                            "sim: %llu i2c writes, %llu payload bytes, %llu wire bits, %.1f ms bus time at %u Hz, "
                            "%llu pictures%s\n",
                            static_cast<unsigned long long>(s.writes), static_cast<unsigned long long>(s.payload_bytes),
                            static_cast<unsigned long long>(s.wire_bits), m.bus_ms, m.i2c_hz,
                            static_cast<unsigned long long>(s.pictures), spi) > 0 &&
                    fflush(stderr) == 0;
    if (!ok)
        failure_.report("the statistics to standard error", errno);
}

} // namespace sim
