// Host time the simulated board needs for one frame transfer in virtual time,
// and the bus figures of one frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "board.h"
#include "sim_start.h"

namespace {

// Ends the whole bench when the board does not start, so no figures are reported from a panel that
// never ran.
void start(uint32_t hz)
{
    if (!start_simulated_panel(hz))
        std::abort();
}

void BM_DisplayFrame(benchmark::State &state)
{
    start(static_cast<uint32_t>(state.range(0)));
    std::array<uint8_t, 2048> image{};
    // The cast wraps modulo 256: i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<uint8_t>(i * 7);
    auto &board = sim::Board::instance();
    // Both baselines are read after start(), which keeps the panel's start-up traffic out of the
    // per-frame figures.
    const auto writes0 = board.stats().writes;
    const double bus0 = board.bus_ms();
    for (auto _ : state) {
        OLED_Ostrel_Display(image.data());
        DEV_Delay_ms(24); // the picture settles, as in playback
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["i2c_writes_per_frame"] = static_cast<double>(board.stats().writes - writes0) / frames;
    state.counters["bus_ms_per_frame"] = (board.bus_ms() - bus0) / frames;
}
BENCHMARK(BM_DisplayFrame)->Arg(100000)->Arg(400000)->Unit(benchmark::kMicrosecond);

void BM_InitBusTime(benchmark::State &state)
{
    double bus = 0;
    for (auto _ : state) {
        // Powering the board off and configuring it again is inside the timed loop, so it counts
        // too.
        start(static_cast<uint32_t>(state.range(0)));
        // Overwritten on each pass: the counter shows the last reading, not a sum or mean.
        bus = sim::Board::instance().bus_ms();
    }
    state.counters["init_bus_ms"] = bus;
}
BENCHMARK(BM_InitBusTime)->Arg(100000)->Arg(400000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
