// The delta against the cheapest writes the controller accepts. The optimum
// here is an exact shortest path over the whole bus model, worked out
// without the planner: a state is what the controller holds of its pointer
// (addressing mode, page, both column halves), how far the open write is
// framed, and which changed bytes are still to be written; a step is one
// byte on the bus, a command or a data byte at the pointer, priced by where
// it goes in a write. Every write sequence of the model is a path, so the
// shortest is the minimum over all of them.
#include "OLED_Ostrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "DEV_Config.h"
#include "image_glass.h"
#include "oled_update.h"
#include "ram_image.h"
#include "sim_fixture.h"

namespace {

// The pointer as the controller holds it; -1: not known.
struct Pointer {
    int mode; // -1, 0 page addressing, 1 vertical addressing
    int page, low, high;
};

// Where the bytes so far leave the framing: I2C, no write open, a write of
// pairs open, or a stream of commands or of data ending the write; SPI, the
// kind of the last byte.
enum Framing { Closed, Pairs, CommandStream, DataStream };

struct Cell {
    int page, column;
};

class Optimum {
public:
    Optimum(bool spi, std::vector<Cell> cells) : spi_(spi), cells_(std::move(cells)) {}

    uint32_t from(Pointer start) const
    {
        const uint32_t all = (1u << cells_.size()) - 1;
        using Entry = std::pair<uint32_t, uint64_t>; // cost plus bound, state
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        std::unordered_map<uint64_t, uint32_t> best;
        const uint64_t s0 = key(start, Closed, all);
        best[s0] = 0;
        open.push({bound(all), s0});
        while (!open.empty()) {
            const auto [f, k] = open.top();
            open.pop();
            Pointer at;
            Framing fr;
            uint32_t left;
            unkey(k, at, fr, left);
            const uint32_t g = best[k];
            if (f != g + bound(left))
                continue; // a stale entry
            if (left == 0)
                return g;
            auto go = [&](Pointer to, Framing next, uint32_t c, uint32_t now_left) {
                const uint64_t nk = key(to, next, now_left);
                auto it = best.find(nk);
                if (it == best.end() || c < it->second) {
                    best[nk] = c;
                    open.push({c + bound(now_left), nk});
                }
            };
            // The byte as a pair or in a stream, each where it may go.
            auto step = [&](Pointer to, bool data, uint32_t now_left) {
                const Framing stream = data ? DataStream : CommandStream;
                if (spi_) { // a change of D/C priced as a byte
                    go(to, stream, g + (fr == stream ? 8 : 16), now_left);
                    return;
                }
                // I2C: start, address and stop 11; a pair 18; a stream's
                // control byte 9 and 9 a byte; a stream ends its write.
                go(to, stream, g + (fr == stream ? 9 : fr == Pairs ? 18 : 11 + 18), now_left);
                go(to, Pairs, g + (fr == Pairs ? 18 : 11 + 18), now_left);
            };
            // Commands: each register to any value it does not hold.
            for (int m = 0; m < 2; m++)
                if (at.mode != m)
                    step({m, at.page, at.low, at.high}, false, left);
            for (int p = 0; p < 16; p++)
                if (at.page != p)
                    step({at.mode, p, at.low, at.high}, false, left);
            for (int l = 0; l < 16; l++)
                if (at.low != l)
                    step({at.mode, at.page, l, at.high}, false, left);
            for (int h = 0; h < 8; h++)
                if (at.high != h)
                    step({at.mode, at.page, at.low, h}, false, left);
            // A data byte at the pointer: the new value, changed or not.
            if (at.mode >= 0 && at.page >= 0 && at.low >= 0 && at.high >= 0) {
                const int column = at.high * 16 + at.low;
                uint32_t now_left = left;
                for (size_t i = 0; i < cells_.size(); i++)
                    if (cells_[i].page == at.page && cells_[i].column == column)
                        now_left &= ~(1u << i);
                Pointer to = at;
                if (at.mode == 0) {
                    if (column == 127)
                        to.low = to.high = -1;
                    else
                        to.low = (column + 1) & 15, to.high = (column + 1) >> 4;
                } else {
                    to.page = (at.page + 1) % 16;
                }
                step(to, true, now_left);
            }
        }
        return 0;
    }

private:
    // Every byte still to be written costs at least a byte in a stream.
    uint32_t bound(uint32_t left) const { return static_cast<uint32_t>(std::popcount(left)) * (spi_ ? 8 : 9); }

    static uint64_t key(Pointer p, Framing f, uint32_t left)
    {
        return static_cast<uint64_t>(p.mode + 1) | static_cast<uint64_t>(p.page + 1) << 2 |
               static_cast<uint64_t>(p.low + 1) << 7 | static_cast<uint64_t>(p.high + 1) << 12 |
               static_cast<uint64_t>(f) << 16 | static_cast<uint64_t>(left) << 18;
    }
    static void unkey(uint64_t k, Pointer &p, Framing &f, uint32_t &left)
    {
        p.mode = static_cast<int>(k & 3) - 1;
        p.page = static_cast<int>(k >> 2 & 31) - 1;
        p.low = static_cast<int>(k >> 7 & 31) - 1;
        p.high = static_cast<int>(k >> 12 & 15) - 1;
        f = static_cast<Framing>(k >> 16 & 3);
        left = static_cast<uint32_t>(k >> 18);
    }

    bool spi_;
    std::vector<Cell> cells_;
};

} // namespace

class DeltaOptimumTest : public SimTest {
protected:
    void start(bool spi)
    {
        sim::Settings settings = test_settings();
        settings.panel = spi ? sim::Settings::Panel::Spi : sim::Settings::Panel::I2c;
        reconfigure(settings);
        testing::internal::CaptureStdout();
        ASSERT_EQ(spi ? DEV_ModuleInit_SPI() : DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        OLED_Ostrel_Init();
    }

    // What the model prices: over SPI 8 a byte and 8 a change of D/C, which
    // every transfer of the driver's is.
    uint64_t bits(bool spi)
    {
        const auto &st = board().spi().stats();
        return spi ? 8 * (st.bytes + st.writes) : DEV_I2C_Bit_Times();
    }
};

// Random small changes near each other, from wherever the last delta left
// the pointer: the delta's bit times against the optimum. The planner orders
// few strokes nearest first; the optimum also finds orders and pointer moves
// by data bytes that a greedy choice misses, hence the margins.
TEST_F(DeltaOptimumTest, SmallDeltasCostWithinAFewPercentOfTheOptimum)
{
    for (bool spi : {false, true}) {
        start(spi);
        std::mt19937 rng(spi ? 11 : 7);
        Image image = random_image(rng);
        ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
        double sum_ratio = 0, worst = 0;
        const int kCases = 40;
        for (int n = 0; n < kCases; n++) {
            // A window of a few pages and columns, sometimes the whole RAM.
            const bool near = n % 4 != 3;
            const int p0 = static_cast<int>(rng() % 13), c0 = static_cast<int>(rng() % 112);
            const int count = 1 + static_cast<int>(rng() % 4);
            std::vector<Cell> cells;
            while (static_cast<int>(cells.size()) < count) {
                const Cell c = near ? Cell{p0 + static_cast<int>(rng() % 4), c0 + static_cast<int>(rng() % 16)}
                                    : Cell{static_cast<int>(rng() % 16), static_cast<int>(rng() % 128)};
                if (std::none_of(cells.begin(), cells.end(),
                                 [&](const Cell &d) { return d.page == c.page && d.column == c.column; }))
                    cells.push_back(c);
            }
            for (const Cell &c : cells)
                set_ram_byte(image, c.page, c.column, static_cast<uint8_t>(ram_byte(image, c.page, c.column) ^ 0x5A));
            const oled::Shadow &s = oled::part_shadow();
            const int mode = s.mode == oled::Shadow::Mode::page ? 0 : s.mode == oled::Shadow::Mode::vertical ? 1 : -1;
            const Pointer at{mode, s.page, s.column < 0 ? -1 : s.column & 15, s.column < 0 ? -1 : s.column >> 4};
            const uint32_t best = Optimum(spi, cells).from(at);
            const uint64_t b0 = bits(spi);
            ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
            const uint64_t got = bits(spi) - b0;
            EXPECT_EQ(panel().glass().lit, glass_of_image(image.data()).lit);
            ASSERT_GT(best, 0u);
            EXPECT_GE(got, best) << "nothing beats the optimum";
            const double ratio = static_cast<double>(got) / best;
            sum_ratio += ratio;
            worst = std::max(worst, ratio);
            std::string where;
            for (const Cell &c : cells)
                where += " (" + std::to_string(c.page) + "," + std::to_string(c.column) + ")";
            EXPECT_LE(ratio, 1.25) << (spi ? "SPI" : "I2C") << " case " << n << ":" << where << " from mode " << at.mode
                                   << " page " << at.page << " column " << s.column << ": " << got << " against "
                                   << best;
        }
        std::printf("%s: mean ratio %.4f, worst %.4f\n", spi ? "SPI" : "I2C", sum_ratio / kCases, worst);
        EXPECT_LE(sum_ratio / kCases, 1.05) << (spi ? "SPI" : "I2C");
    }
}
