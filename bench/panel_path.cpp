// Bus cost of the default animation (the frames tool's, drawn in memory as
// the playback demo holds it) on the three display paths, from the simulated
// board's bus statistics:
//   build/bench/bench_panel_path [--frames N]
// prints bit times per frame (mean, 95th percentile, max) and the frame rates
// they allow at 100 kHz and 400 kHz.
//   valgrind --tool=callgrind --toggle-collect=OLED_Ostrel_Display_Delta
//       build/bench/bench_panel_path --one-delta K
// (one command line) counts the host instructions of one delta: frame K
// against frame K - 1.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "animation.h"
#include "board.h"
#include "sim_start.h"

namespace {

constexpr int kAnimationFrames = 13148;
using Image = std::array<uint8_t, 2048>;

// Frame n as the playback demo holds it once read from its file: drawn
// upright, turned half a turn (ROTATE_180).
void animation_frame(int n, Image &image)
{
    Image upright;
    draw_animation_frame(n, upright.data());
    for (int y = 0; y < 128; y++)
        for (int i = 0; i < 16; i++) {
            uint8_t b = upright[static_cast<size_t>(y * 16 + i)], r = 0;
            for (int k = 0; k < 8; k++)
                r = static_cast<uint8_t>(r | (((b >> k) & 1) << (7 - k)));
            image[static_cast<size_t>((127 - y) * 16 + 15 - i)] = r;
        }
}

void start()
{
    if (!start_simulated_panel(100000)) {
        std::fprintf(stderr, "bench_panel_path: the simulated board did not start\n");
        std::exit(1);
    }
}

// The board's rate for a clock asked for: what the BSC divider reaches.
uint32_t rate_for(uint32_t hz)
{
    DEV_I2C_Set_Baudrate(hz);
    return sim::Board::instance().i2c_hz();
}

struct Path {
    const char *name;
    uint8_t (*show)(const uint8_t *); // nullptr: the byte-at-a-time display
};

std::vector<uint64_t> bits_per_frame(const Path &path, const std::vector<Image> &frames)
{
    start();
    std::vector<uint64_t> bits;
    for (const Image &image : frames) {
        const uint64_t before = sim::Board::instance().stats().wire_bits;
        if (path.show == nullptr)
            OLED_Ostrel_Display(image.data());
        else if (path.show(image.data()) != 0) {
            std::fprintf(stderr, "bench_panel_path: %s: a write was not acknowledged\n", path.name);
            std::exit(1);
        }
        bits.push_back(sim::Board::instance().stats().wire_bits - before);
    }
    return bits;
}

void report(int count)
{
    std::vector<Image> frames(static_cast<size_t>(count));
    for (int n = 1; n <= count; n++)
        animation_frame(n, frames[static_cast<size_t>(n - 1)]);
    start();
    const double hz100 = rate_for(100000), hz400 = rate_for(400000);

    std::printf("Bit times per frame of the default animation, %d frames, on the simulated board\n", count);
    std::printf("(the delta's first frame is whole: nothing is known of the panel before it)\n\n");
    std::printf("%-34s %8s %8s %8s %10s %10s\n", "path", "mean", "p95", "max", "fps@100k", "fps@400k");
    const Path paths[] = {
        {"OLED_Ostrel_Display (byte a write)", nullptr},
        {"OLED_Ostrel_Display_Burst", OLED_Ostrel_Display_Burst},
        {"OLED_Ostrel_Display_Delta", OLED_Ostrel_Display_Delta},
    };
    for (const Path &p : paths) {
        std::vector<uint64_t> bits = bits_per_frame(p, frames);
        double sum = 0;
        for (uint64_t b : bits)
            sum += static_cast<double>(b);
        const double mean = sum / static_cast<double>(bits.size());
        std::sort(bits.begin(), bits.end());
        const uint64_t p95 = bits[(bits.size() * 95 + 99) / 100 - 1];
        std::printf("%-34s %8.0f %8llu %8llu %10.1f %10.1f\n", p.name, mean, static_cast<unsigned long long>(p95),
                    static_cast<unsigned long long>(bits.back()), hz100 / mean, hz400 / mean);
    }
    std::printf("\nOther drivers of this controller, a full frame:\n");
    for (const auto &[name, bits] : {std::pair{"luma.oled", 19504.0}, std::pair{"u8g2", 21744.0}})
        std::printf("%-34s %8.0f %8s %8s %10.1f %10.1f\n", name, bits, "", "", hz100 / bits, hz400 / bits);
    std::printf("\n(rates as the BSC divider sets them: %.0f Hz and %.0f Hz)\n", hz100, hz400);
}

void one_delta(int k)
{
    Image before, image;
    animation_frame(k - 1, before);
    animation_frame(k, image);
    start();
    OLED_Ostrel_Display_Burst(before.data());
    const uint64_t bits0 = sim::Board::instance().stats().wire_bits;
    OLED_Ostrel_Display_Delta(image.data());
    std::printf("delta of frame %d against frame %d: %llu bit times\n", k, k - 1,
                static_cast<unsigned long long>(sim::Board::instance().stats().wire_bits - bits0));
}

long number(const char *text, long lo, long hi)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && v >= lo && v <= hi ? v : -1;
}

} // namespace

int main(int argc, char **argv)
{
    long value = -1;
    if (argc == 1) {
        report(kAnimationFrames);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0 && (value = number(argv[2], 1, 1000000)) > 0) {
        report(static_cast<int>(value));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--one-delta") == 0 && (value = number(argv[2], 2, 1000000)) > 0) {
        one_delta(static_cast<int>(value));
        return 0;
    }
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: %s [--frames N | --one-delta K]\n"
                 "bit times per frame of the default animation (N frames, default %d) on the three display paths;\n"
                 "--one-delta K: one delta, frame K against frame K - 1, for valgrind --tool=callgrind\n",
                 argv[0], kAnimationFrames);
    return help ? 0 : 2;
}
