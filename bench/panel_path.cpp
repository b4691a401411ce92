// Bus cost of animations on the three display paths, from the simulated
// board's bus statistics:
//   build/bench/bench_panel_path [--frames N] [--markdown]
// prints, over I2C, bit times per frame (mean, 95th percentile, max) of the
// default animation (the frames tool's, drawn in memory as the playback demo
// holds it) and the frame rates they allow at 100 kHz and 400 kHz; over SPI,
// bytes and wire time per frame and the frame rates at 4 MHz and 8 MHz. Then,
// per kind of animation (sparse random flips, a moving block, text changing
// in place, a row-wise bar, a marquee, a full invert), the burst's and the
// delta's mean / p95 / max over both buses and the delta's share of the
// burst, and the delta against the exact optimum of the bus model on the
// frames small enough to work it out for. --markdown prints that last table
// alone, as a markdown table.
//   valgrind --tool=callgrind --toggle-collect=OLED_Ostrel_Display_Delta
//       build/bench/bench_panel_path --one-delta K [--kind KIND]
// (one command line) counts the host instructions of K deltas of the default
// animation or of KIND, after a burst of its first frame: divide by K for a
// frame, and subtract what bcm2835_i2c_write takes (the simulated board's
// share) for the driver's own. Build Release for the figures.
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
#include "animation_kinds.h"
#include "bus_optimum.h"
#include "board.h"
#include "sim_start.h"
#include "oled_bits.h"
#include "bsc_clock.h"
#include "oled_update.h"

namespace {

constexpr int kAnimationFrames = 13148;
using Image = std::array<uint8_t, 2048>;

// Frame n as the playback demo holds it once read from its file: drawn
// upright, turned half a turn (ROTATE_180).
void animation_frame(int n, Image &image)
{
    Image upright;
    draw_animation_frame(n, upright.data());
    oled::turn_half(upright.data(), image.data(), upright.size());
}

using animation_kinds::AnimationKind;
using animation_kinds::kind_named;
using animation_kinds::kKinds;

std::vector<Image> frames_of(const AnimationKind *kind, int count)
{
    std::vector<Image> frames(static_cast<size_t>(count));
    for (int n = 1; n <= count; n++) {
        if (kind)
            kind->frame(n, frames[static_cast<size_t>(n - 1)]);
        else
            animation_frame(n, frames[static_cast<size_t>(n - 1)]);
    }
    return frames;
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

// The delta against the exact optimum of the bus model, on the frames of an
// animation small enough to work it out for (a few changed bytes).
constexpr size_t kMostForOptimum = 6;
constexpr size_t kFramesForOptimum = 120; // the search takes a while: the first ones

struct AgainstOptimum {
    int frames = 0;
    double delta = 0, optimum = 0, worst = 0;
};

AgainstOptimum against_optimum(const std::vector<Image> &frames, bool spi)
{
    start(spi);
    if (spi && DEV_SPI_Set_Speed(4000000) != 0)
        std::exit(1);
    OLED_Ostrel_Display_Burst(frames[0].data());
    const sim::Board &b = sim::Board::instance();
    auto bits = [&] { return spi ? 8 * (b.spi().stats().bytes + b.spi().stats().writes) : b.stats().wire_bits; };
    AgainstOptimum out;
    for (size_t n = 1; n < std::min(frames.size(), kFramesForOptimum + 1); n++) {
        const std::vector<bus_optimum::Cell> cells = bus_optimum::changed_cells(frames[n - 1].data(), frames[n].data());
        const bool small = !cells.empty() && cells.size() <= kMostForOptimum;
        const uint32_t best =
            small ? bus_optimum::Optimum(spi, cells).from(bus_optimum::pointer_of(oled::part_shadow())) : 0;
        const uint64_t before = bits();
        OLED_Ostrel_Display_Delta(frames[n].data());
        if (!small)
            continue;
        const double got = static_cast<double>(bits() - before);
        out.frames++;
        out.delta += got;
        out.optimum += best;
        out.worst = std::max(out.worst, got / best);
    }
    return out;
}

// Per kind, the burst and the delta over both buses: bit times over I2C,
// bytes over SPI (8 clocks each).
void kinds_table(int count, bool markdown)
{
    if (markdown) {
        std::printf("| animation | path | I2C mean | I2C p95 | I2C max | SPI bytes mean | SPI p95 | SPI max |"
                    " frames with an optimum | I2C optimum | ratio (worst) | SPI optimum | ratio (worst) |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    } else {
        std::printf("\nKinds of animation, %d frames each: bit times over I2C, bytes over SPI, per frame; the delta\n"
                    "against the exact optimum of the bus model (I2C bit times; SPI 8 a byte and 8 a change of D/C)\n"
                    "on those of the first %zu frames with at most %zu changed bytes, where it can be worked out\n\n",
                    count, kFramesForOptimum, kMostForOptimum);
        std::printf("%-24s %-6s %8s %8s %8s %8s %8s %8s %8s %6s %8s %15s %8s %15s\n", "animation", "path", "mean", "p95",
                    "max", "bytes", "p95", "max", "delta %", "opt#", "I2C opt", "ratio (worst)", "SPI opt",
                    "ratio (worst)");
    }
    for (const AnimationKind &k : kKinds) {
        const std::vector<Image> frames = frames_of(&k, count);
        double burst_mean = 0;
        for (const Path *p : {&kPaths[1], &kPaths[2]}) {
            const Summary i2c = summary(per_frame(*p, frames), &Sample::i2c_bits);
            const Summary spi = summary(per_frame(*p, frames, 4000000), &Sample::spi_bytes);
            const bool delta = p == &kPaths[2];
            const char *path = delta ? "delta" : "burst";
            if (!delta)
                burst_mean = i2c.mean;
            char opt[160] = "";
            if (delta) {
                const AgainstOptimum a = against_optimum(frames, false), b = against_optimum(frames, true);
                if (a.frames == 0)
                    std::snprintf(opt, sizeof opt, markdown ? " 0 | - | - | - | - |" : " %6d %8s %15s %8s %15s", 0,
                                  "-", "-", "-", "-");
                else
                    std::snprintf(opt, sizeof opt,
                                  markdown ? " %d | %.1f | %.4f (%.3f) | %.1f | %.4f (%.3f) |"
                                           : " %6d %8.1f %8.4f (%.3f) %8.1f %8.4f (%.3f)",
                                  a.frames, a.optimum / a.frames, a.delta / a.optimum, a.worst, b.optimum / b.frames,
                                  b.delta / b.optimum, b.worst);
            } else {
                std::snprintf(opt, sizeof opt, markdown ? " | | | | |" : "");
            }
            if (markdown)
                std::printf("| %s | %s | %.0f | %llu | %llu | %.0f | %llu | %llu |%s\n", k.name, path, i2c.mean,
                            static_cast<unsigned long long>(i2c.p95), static_cast<unsigned long long>(i2c.max),
                            spi.mean, static_cast<unsigned long long>(spi.p95),
                            static_cast<unsigned long long>(spi.max), opt);
            else
                std::printf("%-24s %-6s %8.0f %8llu %8llu %8.0f %8llu %8llu %8.1f%s\n", k.name, path, i2c.mean,
                            static_cast<unsigned long long>(i2c.p95), static_cast<unsigned long long>(i2c.max),
                            spi.mean, static_cast<unsigned long long>(spi.p95),
                            static_cast<unsigned long long>(spi.max), 100.0 * i2c.mean / burst_mean, opt);
        }
    }
}

void report(int count, bool markdown)
{
    if (markdown) {
        kinds_table(std::min(count, 600), true);
        return;
    }
    const std::vector<Image> frames = frames_of(nullptr, count);
    std::printf("The default animation, %d frames, on the simulated board\n", count);
    std::printf("(the delta's first frame is whole: nothing is known of the panel before it)\n\n");
    i2c_table(frames);
    spi_table(frames);
    kinds_table(std::min(count, 600), false);
}

// count deltas of an animation, for callgrind; the first frame goes as a
// burst outside the deltas counted.
void deltas(int count, const AnimationKind *kind)
{
    const std::vector<Image> frames = frames_of(kind, count + 1);
    start();
    OLED_Ostrel_Display_Burst(frames[0].data());
    const uint64_t bits0 = sim::Board::instance().stats().wire_bits;
    for (int n = 1; n <= count; n++)
        OLED_Ostrel_Display_Delta(frames[static_cast<size_t>(n)].data());
    std::printf("%d deltas of %s: %.0f bit times a frame\n", count, kind ? kind->name : "the default animation",
                static_cast<double>(sim::Board::instance().stats().wire_bits - bits0) / count);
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
    long frames = kAnimationFrames, one = -1;
    bool markdown = false;
    const AnimationKind *kind = nullptr;
    bool bad = false, help = false;
    for (int i = 1; i < argc && !bad; i++) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && has_value)
            bad = (frames = number(argv[++i], 1, 1000000)) < 0;
        else if (std::strcmp(argv[i], "--one-delta") == 0 && has_value)
            bad = (one = number(argv[++i], 1, 1000000)) < 0;
        else if (std::strcmp(argv[i], "--kind") == 0 && has_value)
            bad = (kind = kind_named(argv[++i])) == nullptr;
        else if (std::strcmp(argv[i], "--markdown") == 0)
            markdown = true;
        else if (std::strcmp(argv[i], "--help") == 0)
            help = true;
        else
            bad = true;
    }
    if (!bad && !help) {
        if (one > 0)
            deltas(static_cast<int>(one), kind);
        else
            report(static_cast<int>(frames), markdown);
        return 0;
    }
    std::fprintf(help ? stdout : stderr,
                 "usage: %s [--frames N] [--markdown] | --one-delta K [--kind KIND]\n"
                 "bus cost per frame of the default animation (N frames, default %d) on the three display paths,\n"
                 "over I2C and over SPI, and of the burst and the delta on each kind of animation (at most 600\n"
                 "frames); --markdown: that last table alone, in markdown;\n"
                 "--one-delta K: K deltas of the default animation or of KIND, for valgrind --tool=callgrind\n"
                 "KIND: sparse random flips, moving block, text changing in place, row-wise bar, marquee, full invert\n",
                 argv[0], kAnimationFrames);
    return help ? 0 : 2;
}
