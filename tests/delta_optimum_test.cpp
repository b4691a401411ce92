// The delta against the cheapest writes the controller accepts (the exact
// optimum of bus_optimum.h).
#include "OLED_Ostrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "DEV_Config.h"
#include "animation_kinds.h"
#include "bus_optimum.h"
#include "image_glass.h"
#include "oled_update.h"
#include "ram_image.h"
#include "sim_fixture.h"

using bus_optimum::Cell;
using bus_optimum::Optimum;
using bus_optimum::Pointer;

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
        const int kCases = 36;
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
            const oled::Shadow &s = oled::classic_shadow();
            const Pointer at = bus_optimum::pointer_of(s);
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
            EXPECT_LE(ratio, 1.08) << (spi ? "SPI" : "I2C") << " case " << n << ":" << where << " from mode " << at.mode
                                   << " page " << at.page << " column halves " << at.high << "/" << at.low << ": " << got << " against "
                                   << best;
        }
        std::printf("%s: mean ratio %.4f, worst %.4f\n", spi ? "SPI" : "I2C", sum_ratio / kCases, worst);
        EXPECT_LE(sum_ratio / kCases, 1.01) << (spi ? "SPI" : "I2C");
    }
}

// Every kind of animation over both buses: the glass shows every frame, no
// delta costs more than a burst would from where it starts, and where a
// frame changes few bytes the delta stays near the optimum.
TEST_F(DeltaOptimumTest, AnimationsOfEachKindShowEveryFrameNeverAboveABurst)
{
    constexpr int kFrames = 16;
    for (bool spi : {false, true})
        for (const animation_kinds::AnimationKind &kind : animation_kinds::kKinds) {
            start(spi);
            const std::string what = std::string(spi ? "SPI, " : "I2C, ") + kind.name;
            Image before{}, image{};
            kind.frame(1, before);
            ASSERT_EQ(OLED_Ostrel_Display_Burst(before.data()), 0) << what;
            // A burst from page addressing, and its switch to it otherwise.
            const uint64_t burst = spi ? 8 * (2096 + 32 + 1) : 19504 + 9;
            for (int n = 2; n <= kFrames; n++) {
                kind.frame(n, image);
                const auto cells = bus_optimum::changed_cells(before.data(), image.data());
                const uint32_t best = cells.size() <= 4 && !cells.empty()
                                          ? Optimum(spi, cells).from(bus_optimum::pointer_of(oled::classic_shadow()))
                                          : 0;
                const uint64_t b0 = bits(spi);
                ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0) << what;
                const uint64_t got = bits(spi) - b0;
                EXPECT_EQ(panel().glass().lit, glass_of_image(image.data()).lit) << what << ", frame " << n;
                EXPECT_LE(got, burst) << what << ", frame " << n;
                if (best != 0) {
                    EXPECT_GE(got, best) << what << ", frame " << n;
                    EXPECT_LE(static_cast<double>(got) / best, 1.10) << what << ", frame " << n;
                }
                before = image;
            }
        }
}
