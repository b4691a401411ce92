#include "sim_fixture.h"

#include <sstream>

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
    DEV_ModuleExit();
    board().configure(settings, true);
    trace_seen_ = 0;
}

std::vector<std::string> SimTest::take_trace()
{
    const auto &all = board().trace();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(trace_seen_), all.end());
    trace_seen_ = all.size();
    return out;
}

std::vector<std::vector<uint8_t>> i2c_writes(const std::vector<std::string> &trace)
{
    std::vector<std::vector<uint8_t>> out;
    for (const std::string &line : trace) {
        if (line.rfind("i2c-write ", 0) != 0)
            continue;
        std::istringstream in(line.substr(10));
        std::vector<uint8_t> bytes;
        std::string word;
        while (in >> word)
            if (word != "ack" && word != "nack")
                bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}
