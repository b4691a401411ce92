// Bus cost of the default animation (the frames tool's, drawn in memory as
// the playback demo holds it) on the three display paths, from the simulated
// board's bus statistics:
//   build/bench/bench_panel_path [--frames N]
// prints, over I2C, bit times per frame (mean, 95th percentile, max) and the
// frame rates they allow at 100 kHz and 400 kHz; over SPI, bytes and wire
// time per frame and the frame rates at 4 MHz and 8 MHz.
//   build/bench/bench_panel_path --markdown i2c|spi
// prints one of the two tables as Markdown, as docs/performance.md holds it
// (scripts/make-performance-page puts it there).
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
#include <utility>
#include <vector>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "animation.h"
#include "board.h"
#include "sim_start.h"
#include "spi_clock.h"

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
    const char *name; // the function, then what it is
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
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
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
                   spi0::rate_of(spi0::divider_for(4000000)), spi0::rate_of(spi0::divider_for(8000000)))};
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

std::vector<Image> animation(int count)
{
    std::vector<Image> frames(static_cast<size_t>(count));
    for (int n = 1; n <= count; n++)
        animation_frame(n, frames[static_cast<size_t>(n - 1)]);
    return frames;
}

void report(int count)
{
    const std::vector<Image> frames = animation(count);
    std::printf("The default animation, %d frames, on the simulated board\n", count);
    std::printf("(the delta's first frame is whole: nothing is known of the panel before it)\n\n");
    std::printf("Over I2C: bit times per frame\n\n");
    i2c_table(frames).print(false);
    std::printf("\nOver SPI (the module strapped for it): writes, bytes and wire time per frame\n\n");
    spi_table(frames).print(false);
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
    if (argc == 3 && std::strcmp(argv[1], "--markdown") == 0 &&
        (std::strcmp(argv[2], "i2c") == 0 || std::strcmp(argv[2], "spi") == 0)) {
        const std::vector<Image> frames = animation(kAnimationFrames);
        (argv[2][0] == 'i' ? i2c_table(frames) : spi_table(frames)).print(true);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--one-delta") == 0 && (value = number(argv[2], 2, 1000000)) > 0) {
        one_delta(static_cast<int>(value));
        return 0;
    }
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: %s [--frames N | --markdown i2c|spi | --one-delta K]\n"
                 "bus cost per frame of the default animation (N frames, default %d) on the three display paths,\n"
                 "over I2C and over SPI; --markdown: one of the two tables as Markdown, for docs/performance.md;\n"
                 "--one-delta K: one delta, frame K against frame K - 1, for valgrind --tool=callgrind\n",
                 argv[0], kAnimationFrames);
    return help ? 0 : 2;
}
