// Host cost of the panel API's delta, against the classic one's:
//   valgrind --tool=callgrind --toggle-collect=ostrel_panel_show
//       build/bench/bench_panel_api --deltas K
// (one command line) counts the host instructions of K deltas of the default
// animation (the frames tool's, upright as the panel API takes it) through a
// handle; the same frames through the classic OLED_Ostrel_Display_Delta are
//   valgrind --tool=callgrind --toggle-collect=OLED_Ostrel_Display_Delta
//       build/bench/bench_panel_path --one-delta K
// Both on the simulated board in virtual time, on I2C, nobody tracing.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "animation.h"
#include "board.h"
#include "ostrel/panel.h"

namespace {

using Image = std::array<uint8_t, 2048>;

int deltas(int count)
{
    std::vector<Image> frames(static_cast<size_t>(count) + 1);
    for (int n = 1; n <= count + 1; n++)
        draw_animation_frame(n, frames[static_cast<size_t>(n - 1)].data());
    sim::Settings s;
    s.clock = sim::Settings::Clock::Virtual;
    s.view = sim::Settings::View::None;
    s.i2c_hz = 100000;
    sim::Board::instance().configure(s);
    ostrel_panel_config c;
    ostrel_panel_config_defaults(&c);
    ostrel_panel_config_set(&c, "board", "sim");
    char err[256];
    ostrel_panel *p = ostrel_panel_open(&c, err, sizeof err);
    if (p == nullptr) {
        std::fprintf(stderr, "bench_panel_api: %s\n", err);
        return 1;
    }
    ostrel_panel_show_full(p, frames[0].data());
    const uint64_t bits0 = ostrel_panel_bit_times(p);
    for (int n = 1; n <= count; n++)
        if (ostrel_panel_show(p, frames[static_cast<size_t>(n)].data()) != 0) {
            std::fprintf(stderr, "bench_panel_api: %s\n", ostrel_panel_error(p));
            return 1;
        }
    std::printf("%d deltas of the default animation through a panel handle: %.0f bit times a frame\n", count,
                static_cast<double>(ostrel_panel_bit_times(p) - bits0) / count);
    ostrel_panel_close(p);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    const long k = argc == 3 && std::strcmp(argv[1], "--deltas") == 0 ? std::strtol(argv[2], &end, 10) : -1;
    if (end == nullptr || *end != '\0' || k < 1 || k > 1000000) {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s --deltas K\nK deltas of the default animation through a panel handle, for valgrind "
                     "--tool=callgrind --toggle-collect=ostrel_panel_show\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    return deltas(static_cast<int>(k));
}
