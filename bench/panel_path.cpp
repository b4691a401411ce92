// Bus cost of animations on the three display paths, from the simulated
// board's bus statistics:
//   build/bench/bench_panel_path [--frames N]
// prints, over I2C, bit times per frame (mean, 95th percentile, max) of the
// default animation (the frames tool's, drawn in memory as the playback demo
// holds it) and the frame rates they allow at 100 kHz and 400 kHz; over SPI,
// bytes and wire time per frame and the frame rates at 4 MHz and 8 MHz. Then,
// per kind of animation (sparse random flips, a moving block, text changing
// in place, a row-wise bar, a marquee, a full invert), the burst's and the
// delta's mean / p95 / max over both buses and the delta's share of the
// burst, and the delta against the exact optimum of the bus model on the
// frames small enough to work it out for.
//   build/bench/bench_panel_path --markdown i2c|spi|kinds
// prints one of the three tables as Markdown, as docs/performance.md holds it
// (scripts/make-performance-page puts it there).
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
#include <utility>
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
std::string format(const char *pattern, auto... values)
{
    std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, pattern, values...)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, values...);
    return text;
}

// A table of figures, printed for a terminal (columns lined up) or as
// Markdown (the function names as code).
struct Table {
    std::vector<std::pair<std::string, std::string>> head; // (terminal, Markdown)
    std::vector<std::vector<std::string>> rows;
    std::string note;

    void print(bool markdown) const
    {
        if (markdown) {
            for (const auto &h : head)
                std::printf("| %s ", h.second.c_str());
            std::printf("|\n");
            for (size_t i = 0; i < head.size(); i++)
                std::printf("|---");
            std::printf("|\n");
            for (const auto &row : rows) {
                for (size_t i = 0; i < row.size(); i++) {
                    const std::string &cell = row[i];
                    if (i == 0 && cell.rfind("OLED_", 0) == 0) {
                        const int name = static_cast<int>(std::min(cell.find(' '), cell.size()));
                        std::printf("| `%.*s`%s ", name, cell.c_str(), cell.c_str() + name);
                    } else {
                        std::printf("| %s ", cell.c_str());
                    }
                }
                std::printf("|\n");
            }
            std::printf("\n%s\n", note.c_str());
            return;
        }
        std::vector<size_t> width;
        for (const auto &h : head)
            width.push_back(h.first.size());
        for (const auto &row : rows)
            for (size_t i = 0; i < row.size(); i++)
                width[i] = std::max(width[i], row[i].size());
        auto line = [&](auto cell) {
            for (size_t i = 0; i < head.size(); i++)
                std::printf(i == 0 ? "%-*s" : " %*s", static_cast<int>(width[i]), cell(i).c_str());
            std::printf("\n");
        };
        line([&](size_t i) { return head[i].first; });
        for (const auto &row : rows)
            line([&](size_t i) { return row[i]; });
        std::printf("\n%s\n", note.c_str());
    }
};

Table i2c_table(const std::vector<Image> &frames)
{
    start();
    const double hz100 = rate_for(100000), hz400 = rate_for(400000);
    Table t{{{"path", "Path"},
             {"mean", "mean"},
             {"p95", "95th percentile"},
             {"max", "max"},
             {"fps@100k", "frames/s at 100 kHz"},
             {"fps@400k", "frames/s at 400 kHz"}},
            {},
            format("Bit times per frame; frames a second are the bus's limit at the rates the BSC divider sets, "
                   "%.0f Hz and %.0f Hz.",
                   hz100, hz400)};
    for (const Path &p : kPaths) {
        const Summary bits = summary(per_frame(p, frames), &Sample::i2c_bits);
        t.rows.push_back({p.name, format("%.0f", bits.mean), format("%llu", static_cast<unsigned long long>(bits.p95)),
                          format("%llu", static_cast<unsigned long long>(bits.max)), format("%.1f", hz100 / bits.mean),
                          format("%.1f", hz400 / bits.mean)});
    }
    // Other drivers of this controller, a full frame.
    for (const auto &[name, bits] : {std::pair{"luma.oled, a full frame", 19504.0}, std::pair{"u8g2, a full frame", 21744.0}})
        t.rows.push_back({name, format("%.0f", bits), "", "", format("%.1f", hz100 / bits), format("%.1f", hz400 / bits)});
    return t;
}

// The wire time of each frame, measured at both clocks.
Table spi_table(const std::vector<Image> &frames)
{
    Table t{{{"path", "Path"},
             {"writes", "writes"},
             {"bytes", "bytes"},
             {"p95", "bytes, 95th percentile"},
             {"max", "bytes, max"},
             {"ms@4M mean/max", "ms a frame at 4 MHz (mean / max)"},
             {"ms@8M mean/max", "at 8 MHz"},
             {"fps@4M", "frames/s at 4 MHz"},
             {"fps@8M", "at 8 MHz"}},
            {},
            format("8 clocks a byte at the rates the SPI0 divider sets, %u Hz and %u Hz; the simulated board gives the "
                   "pin writes and the calls between writes no time.",
                   spi0::rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 4000000)),
                   spi0::rate_of(bsc::kPi2CoreHz, bsc::divider_for(bsc::kPi2CoreHz, 8000000)))};
    for (const Path &p : kPaths) {
        const std::vector<Sample> at4 = per_frame(p, frames, 4000000), at8 = per_frame(p, frames, 8000000);
        const Summary writes = summary(at4, &Sample::spi_writes), bytes = summary(at4, &Sample::spi_bytes),
                      ns4 = summary(at4, &Sample::spi_ns), ns8 = summary(at8, &Sample::spi_ns);
        t.rows.push_back({p.name, format("%.0f", writes.mean), format("%.0f", bytes.mean),
                          format("%llu", static_cast<unsigned long long>(bytes.p95)),
                          format("%llu", static_cast<unsigned long long>(bytes.max)),
                          format("%.3f / %.3f", ns4.mean / 1e6, static_cast<double>(ns4.max) / 1e6),
                          format("%.3f / %.3f", ns8.mean / 1e6, static_cast<double>(ns8.max) / 1e6),
                          format("%.0f", 1e9 / ns4.mean), format("%.0f", 1e9 / ns8.mean)});
    }
    return t;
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
            small ? bus_optimum::Optimum(spi, cells).from(bus_optimum::pointer_of(oled::classic_shadow())) : 0;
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
// bytes over SPI (8 clocks each), and the delta against the optimum.
Table kinds_table(int count)
{
    Table t{{{"animation", "animation"},
             {"path", "path"},
             {"mean", "I2C mean"},
             {"p95", "I2C p95"},
             {"max", "I2C max"},
             {"delta %", "of the burst"},
             {"bytes", "SPI bytes mean"},
             {"p95", "SPI p95"},
             {"max", "SPI max"},
             {"opt#", "frames with an optimum"},
             {"I2C opt", "I2C optimum"},
             {"ratio (worst)", "ratio (worst)"},
             {"SPI opt", "SPI optimum"},
             {"ratio (worst)", "ratio (worst)"}},
            {},
            format("%d frames of each; bit times over I2C, bytes over SPI, per frame. The delta against the exact "
                   "optimum of the bus model (I2C bit times; SPI 8 a byte and 8 a change of D/C) on those of the "
                   "first %zu frames with at most %zu changed bytes, where it can be worked out.",
                   count, kFramesForOptimum, kMostForOptimum)};
    for (const AnimationKind &k : kKinds) {
        const std::vector<Image> frames = frames_of(&k, count);
        double burst_mean = 0;
        for (const Path *p : {&kPaths[1], &kPaths[2]}) {
            const Summary i2c = summary(per_frame(*p, frames), &Sample::i2c_bits);
            const Summary spi = summary(per_frame(*p, frames, 4000000), &Sample::spi_bytes);
            const bool delta = p == &kPaths[2];
            if (!delta)
                burst_mean = i2c.mean;
            std::vector<std::string> row{k.name,
                                         delta ? "delta" : "burst",
                                         format("%.0f", i2c.mean),
                                         format("%llu", static_cast<unsigned long long>(i2c.p95)),
                                         format("%llu", static_cast<unsigned long long>(i2c.max)),
                                         format("%.1f%%", 100.0 * i2c.mean / burst_mean),
                                         format("%.0f", spi.mean),
                                         format("%llu", static_cast<unsigned long long>(spi.p95)),
                                         format("%llu", static_cast<unsigned long long>(spi.max))};
            if (!delta) {
                row.insert(row.end(), 5, "");
            } else {
                const AgainstOptimum a = against_optimum(frames, false), b = against_optimum(frames, true);
                if (a.frames == 0) {
                    row.push_back("0");
                    row.insert(row.end(), 4, "-");
                } else {
                    row.insert(row.end(), {format("%d", a.frames), format("%.1f", a.optimum / a.frames),
                                           format("%.4f (%.3f)", a.delta / a.optimum, a.worst),
                                           format("%.1f", b.optimum / b.frames),
                                           format("%.4f (%.3f)", b.delta / b.optimum, b.worst)});
                }
            }
            t.rows.push_back(std::move(row));
        }
    }
    return t;
}

// The kinds of animation at most this long each: the optimum's search is slow.
constexpr int kMostKindFrames = 600;

void report(int count)
{
    const std::vector<Image> frames = frames_of(nullptr, count);
    std::printf("The default animation, %d frames, on the simulated board\n", count);
    std::printf("(the delta's first frame is whole: nothing is known of the panel before it)\n\n");
    std::printf("Over I2C: bit times per frame\n\n");
    i2c_table(frames).print(false);
    std::printf("\nOver SPI (the module strapped for it): writes, bytes and wire time per frame\n\n");
    spi_table(frames).print(false);
    std::printf("\nKinds of animation: the burst and the delta\n\n");
    kinds_table(std::min(count, kMostKindFrames)).print(false);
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
    const char *markdown = nullptr;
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
        else if (std::strcmp(argv[i], "--markdown") == 0 && has_value)
            markdown = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0)
            help = true;
        else
            bad = true;
    }
    if (markdown && std::strcmp(markdown, "i2c") != 0 && std::strcmp(markdown, "spi") != 0 &&
        std::strcmp(markdown, "kinds") != 0)
        bad = true;
    if (!bad && !help) {
        if (one > 0) {
            deltas(static_cast<int>(one), kind);
        } else if (markdown && markdown[0] == 'k') {
            kinds_table(std::min(static_cast<int>(frames), kMostKindFrames)).print(true);
        } else if (markdown) {
            const std::vector<Image> all = frames_of(nullptr, static_cast<int>(frames));
            (markdown[0] == 'i' ? i2c_table(all) : spi_table(all)).print(true);
        } else {
            report(static_cast<int>(frames));
        }
        return 0;
    }
    std::fprintf(help ? stdout : stderr,
                 "usage: %s [--frames N] [--markdown i2c|spi|kinds] | --one-delta K [--kind KIND]\n"
                 "bus cost per frame of the default animation (N frames, default %d) on the three display paths,\n"
                 "over I2C and over SPI, and of the burst and the delta on each kind of animation (at most %d\n"
                 "frames); --markdown: one of the three tables alone, in Markdown, for docs/performance.md;\n"
                 "--one-delta K: K deltas of the default animation or of KIND, for valgrind --tool=callgrind\n"
                 "KIND: sparse random flips, moving block, text changing in place, row-wise bar, marquee, full invert\n",
                 argv[0], kAnimationFrames, kMostKindFrames);
    return help ? 0 : 2;
}
