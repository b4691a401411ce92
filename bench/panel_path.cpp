// Bus cost of the default animation (the frames tool's, drawn in memory as
// the playback demo holds it) on the three display paths, from the simulated
// board's bus statistics:
//   build/bench/bench_panel_path [--frames N]
// prints, over I2C, bit times per frame (mean, 95th percentile, max) and the
// frame rates they allow at 100 kHz and 400 kHz; over SPI, bytes and wire
// time per frame and the frame rates at 4 MHz and 8 MHz.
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
#include "bsc_clock.h"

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

void start(bool spi = false)
{
    if (!start_simulated_panel(100000, spi)) {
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

const Path kPaths[] = {
    {"OLED_Ostrel_Display (byte a write)", nullptr},
    {"OLED_Ostrel_Display_Burst", OLED_Ostrel_Display_Burst},
    {"OLED_Ostrel_Display_Delta", OLED_Ostrel_Display_Delta},
};

// What the bus statistics say of one frame.
struct Sample {
    uint64_t i2c_bits = 0;
    uint64_t spi_writes = 0;
    uint64_t spi_bytes = 0;
    uint64_t spi_ns = 0;
};

Sample now()
{
    const sim::Board &b = sim::Board::instance();
    return {b.stats().wire_bits, b.spi().stats().writes, b.spi().stats().bytes, b.spi().stats().ns};
}

// Every frame through the path on a panel started afresh; over SPI at spi_hz.
std::vector<Sample> per_frame(const Path &path, const std::vector<Image> &frames, uint32_t spi_hz = 0)
{
    start(spi_hz != 0);
    if (spi_hz != 0 && DEV_SPI_Set_Speed(spi_hz) != 0)
        std::exit(1);
    std::vector<Sample> out;
    for (const Image &image : frames) {
        const Sample before = now();
        if (path.show == nullptr)
            OLED_Ostrel_Display(image.data());
        else if (path.show(image.data()) != 0) {
            std::fprintf(stderr, "bench_panel_path: %s: a write was not acknowledged\n", path.name);
            std::exit(1);
        }
        const Sample after = now();
        out.push_back({after.i2c_bits - before.i2c_bits, after.spi_writes - before.spi_writes,
                       after.spi_bytes - before.spi_bytes, after.spi_ns - before.spi_ns});
    }
    return out;
}

struct Summary {
    double mean;
    uint64_t p95, max;
};

Summary summary(const std::vector<Sample> &samples, uint64_t Sample::*field)
{
    std::vector<uint64_t> v;
    double sum = 0;
    for (const Sample &s : samples) {
        v.push_back(s.*field);
        sum += static_cast<double>(s.*field);
    }
    std::sort(v.begin(), v.end());
    return {sum / static_cast<double>(v.size()), v[(v.size() * 95 + 99) / 100 - 1], v.back()};
}

void i2c_table(const std::vector<Image> &frames)
{
    start();
    const double hz100 = rate_for(100000), hz400 = rate_for(400000);
    std::printf("Over I2C: bit times per frame\n\n");
    std::printf("%-34s %8s %8s %8s %10s %10s\n", "path", "mean", "p95", "max", "fps@100k", "fps@400k");
    for (const Path &p : kPaths) {
        const Summary bits = summary(per_frame(p, frames), &Sample::i2c_bits);
        std::printf("%-34s %8.0f %8llu %8llu %10.1f %10.1f\n", p.name, bits.mean,
                    static_cast<unsigned long long>(bits.p95), static_cast<unsigned long long>(bits.max),
                    hz100 / bits.mean, hz400 / bits.mean);
    }
    std::printf("\nOther drivers of this controller, a full frame:\n");
    for (const auto &[name, bits] : {std::pair{"luma.oled", 19504.0}, std::pair{"u8g2", 21744.0}})
        std::printf("%-34s %8.0f %8s %8s %10.1f %10.1f\n", name, bits, "", "", hz100 / bits, hz400 / bits);
    std::printf("\n(rates as the BSC divider sets them: %.0f Hz and %.0f Hz)\n", hz100, hz400);
}

// The wire time of each frame, measured at both clocks.
void spi_table(const std::vector<Image> &frames)
{
    std::printf("\nOver SPI (the module strapped for it): writes, bytes and wire time per frame\n\n");
    std::printf("%-34s %6s %6s %6s %6s %17s %17s %8s %8s\n", "path", "writes", "bytes", "p95", "max",
                "ms@4M mean/max", "ms@8M mean/max", "fps@4M", "fps@8M");
    for (const Path &p : kPaths) {
        const std::vector<Sample> at4 = per_frame(p, frames, 4000000), at8 = per_frame(p, frames, 8000000);
        const Summary writes = summary(at4, &Sample::spi_writes), bytes = summary(at4, &Sample::spi_bytes),
                      ns4 = summary(at4, &Sample::spi_ns), ns8 = summary(at8, &Sample::spi_ns);
        std::printf("%-34s %6.0f %6.0f %6llu %6llu %8.3f %8.3f %8.3f %8.3f %8.0f %8.0f\n", p.name, writes.mean, bytes.mean,
                    static_cast<unsigned long long>(bytes.p95), static_cast<unsigned long long>(bytes.max),
                    ns4.mean / 1e6, static_cast<double>(ns4.max) / 1e6, ns8.mean / 1e6,
                    static_cast<double>(ns8.max) / 1e6, 1e9 / ns4.mean, 1e9 / ns8.mean);
    }
    std::printf("\n(8 clocks a byte at the rates the SPI0 divider sets, %u Hz and %u Hz; the simulated board\n"
                "gives the pin writes and the calls between writes no time)\n",
                spi0::rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 4000000)),
                spi0::rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 8000000)));
}

void report(int count)
{
    std::vector<Image> frames(static_cast<size_t>(count));
    for (int n = 1; n <= count; n++)
        animation_frame(n, frames[static_cast<size_t>(n - 1)]);
    std::printf("The default animation, %d frames, on the simulated board\n", count);
    std::printf("(the delta's first frame is whole: nothing is known of the panel before it)\n\n");
    i2c_table(frames);
    spi_table(frames);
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
                 "bus cost per frame of the default animation (N frames, default %d) on the three display paths,\n"
                 "over I2C and over SPI;\n"
                 "--one-delta K: one delta, frame K against frame K - 1, for valgrind --tool=callgrind\n",
                 argv[0], kAnimationFrames);
    return help ? 0 : 2;
}
