/*
 * Gives each test a newly configured board and hands out its trace and I2C log piecewise. The
 * board is a shared instance that keeps whole logs; the fixture only remembers how far it has
 * read, and reconfigure sets both positions back to 0.
 */
#include "sim_fixture.h"

#include "DEV_Config.h"

sim::Settings test_settings()
{
    sim::Settings s;
    s.clock = sim::Settings::Clock::Virtual;
    s.view = sim::Settings::View::None;
    return s;
}

void SimTest::SetUp()
{
    reconfigure(test_settings());
}

void SimTest::TearDown()
{
    DEV_ModuleExit();
}

void SimTest::reconfigure(sim::Settings settings)
{
    // SetUp comes through here as well, so this also runs before a test has started the device
    // layer.
    DEV_ModuleExit();
    board().configure(settings, true);
    trace_seen_ = 0;
    writes_seen_ = 0;
}

std::vector<std::string> SimTest::take_trace()
{
    const auto &all = board().trace();
    // The position must not exceed the log's size, or the range would be invalid. A second call
    // with nothing new gives an empty list.
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(trace_seen_), all.end());
    trace_seen_ = all.size();
    return out;
}

std::vector<sim::I2cWrite> SimTest::take_writes()
{
    const auto &all = board().i2c_log();
    std::vector<sim::I2cWrite> out(all.begin() + static_cast<std::ptrdiff_t>(writes_seen_), all.end());
    writes_seen_ = all.size();
    return out;
}

std::vector<std::vector<uint8_t>> payloads(const std::vector<sim::I2cWrite> &writes)
{
    std::vector<std::vector<uint8_t>> out;
    for (const sim::I2cWrite &w : writes)
        out.push_back(w.bytes);
    return out;
}
