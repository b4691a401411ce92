// The panel driver's traffic, and what the glass shows afterwards.
#include "OLED_Ostrel.h"

#include <gtest/gtest.h>

#include <array>

#include "DEV_Config.h"
#include "GUI_Paint.h"
#include "sim_fixture.h"

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<Bytes>;

// Each test starts with the module initialised but the panel not, so a test calls OLED_Ostrel_Init
// itself before it looks at frame traffic.
class OledDriverTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        testing::internal::CaptureStdout();
        ASSERT_EQ(DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        // Start-up entries are dropped here, so the first entries InitResets reads are those of
        // the panel's reset.
        take_trace();
    }
};

namespace {

// The writes of a frame transfer whose data bytes come from data_of(row, byte).
template <typename F>
Writes expected_frame(F data_of)
{
    // The page is set once per frame. In vertical addressing the page advances with each data byte
    // and is back at 0 after 16, ready for the next column.
    Writes w{{0x00, 0xB0}};
    for (int j = 0; j < 128; j++) {
        // The column goes out as two commands, low four bits and then the high ones: row 100 is
        // column 27 (0x1B), sent as 0x0B and 0x11.
        const int column = 127 - j;
        w.push_back({0x00, static_cast<uint8_t>(column & 0x0F)});
        w.push_back({0x00, static_cast<uint8_t>(0x10 + (column >> 4))});
        for (int i = 0; i < 16; i++)
            w.push_back({0x40, data_of(j, i)});
    }
    return w;
}

} // namespace

TEST_F(OledDriverTest, InitResetsThenSendsTheSequenceAndSwitchesOnAfter200ms)
{
    OLED_Ostrel_Init();
    const auto trace = take_trace();
    const std::vector<std::string> reset(trace.begin(), trace.begin() + 6);
    EXPECT_EQ(reset, (std::vector<std::string>{"write 27 1", "delay 100", "write 27 0", "delay 100", "write 27 1",
                                               "delay 100"}));
    const Writes sent = payloads(take_writes());
    Writes expected;
    // Every byte travels in a write of its own, arguments included: 0x81 then 0x00 sets the
    // contrast, 0xAD then 0x8A the dcdc register checked below.
    for (uint8_t c : {0xAE, 0x00, 0x10, 0xBF, 0xDC, 0x00, 0x81, 0x00, 0x21, 0xA0, 0xC0, 0xA4, 0xA6, 0xA8, 0x7F,
                      0xD3, 0x00, 0xD5, 0x41, 0xD9, 0x22, 0xDB, 0x35, 0xAD, 0x8A, 0xAF})
        expected.push_back({0x00, c});
    EXPECT_EQ(sent, expected);
    // The wait must come directly before the switch-on command, so the last two trace entries are
    // checked as a pair.
    EXPECT_EQ(trace[trace.size() - 2], "delay 200");
    EXPECT_EQ(trace.back(), "i2c-write 00 af ack");
    const auto &r = panel().registers();
    EXPECT_TRUE(r.display_on);
    EXPECT_TRUE(r.vertical_addressing);
    EXPECT_EQ(r.contrast, 0x00);
    EXPECT_EQ(r.dcdc, 0x8A);
}

TEST_F(OledDriverTest, AllZeroImageSendsExactlyTheClearTraffic)
{
    OLED_Ostrel_Init();
    take_writes();
    OLED_Ostrel_Clear();
    const Writes clear = payloads(take_writes());
    // One page command, then 128 rows of 2 column commands and 16 data bytes: 1 + 128 * 18 = 2305.
    EXPECT_EQ(clear.size(), 2305u);
    EXPECT_EQ(clear, expected_frame([](int, int) -> uint8_t { return 0; }));
    std::array<uint8_t, 2048> image{};
    OLED_Ostrel_Display(image.data());
    EXPECT_EQ(payloads(take_writes()), clear);
}

TEST_F(OledDriverTest, FrameBytesAreBitReversedAndRowsGoToColumns127DownTo0)
{
    OLED_Ostrel_Init();
    take_writes();
    std::array<uint8_t, 2048> image{};
    // 37 is odd, so any 256 successive bytes all differ and every byte value gets reversed. Rows
    // repeat 16 apart, where the column commands still tell them apart.
    for (size_t k = 0; k < image.size(); k++)
        image[k] = static_cast<uint8_t>(k * 37 + 11);
    image[0] = 0x80; // memory pixel (0, 0)
    image[1] = 0xF0;
    image[2] = 0x0F;
    image[3] = 0x12;
    OLED_Ostrel_Display(image.data());
    const Writes sent = payloads(take_writes());
    // Bit i moves to bit 7 - i: 0x12 has bits 1 and 4 set, which become 0x40 and 0x08, together
    // 0x48.
    auto rev = [](uint8_t b) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++)
            if (b & (1 << i))
                r = static_cast<uint8_t>(r | (0x80 >> i));
        return r;
    };
    EXPECT_EQ(sent, expected_frame([&](int j, int i) { return rev(image[static_cast<size_t>(i + 16 * j)]); }));
    // Row 0 is column 127: 0xB0, 0x0F, 0x17, then 0x01 for the MSB of byte 0.
    EXPECT_EQ(sent[1], (Bytes{0x00, 0x0F}));
    EXPECT_EQ(sent[2], (Bytes{0x00, 0x17}));
    EXPECT_EQ(sent[3], (Bytes{0x40, 0x01}));
    EXPECT_EQ(sent[4], (Bytes{0x40, 0x0F}));
    EXPECT_EQ(sent[5], (Bytes{0x40, 0xF0}));
    EXPECT_EQ(sent[6], (Bytes{0x40, 0x48}));
    // Rows 111, 112 and 127 are columns 16, 15 and 0.
    auto column_commands = [&](int row) {
        // Skips the page command and 18 writes per earlier row; row 127 starts at 2287 and its
        // last data byte is write 2304.
        const size_t at = 1 + static_cast<size_t>(row) * 18;
        return Writes{sent[at], sent[at + 1]};
    };
    EXPECT_EQ(column_commands(127), (Writes{{0x00, 0x00}, {0x00, 0x10}}));
    EXPECT_EQ(column_commands(112), (Writes{{0x00, 0x0F}, {0x00, 0x10}}));
    EXPECT_EQ(column_commands(111), (Writes{{0x00, 0x00}, {0x00, 0x11}}));
}

TEST_F(OledDriverTest, NoPanelOnTheBusGoesUnnoticed)
{
    auto s = test_settings();
    s.fail = sim::Settings::Fail::NoPanel;
    reconfigure(s);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DEV_ModuleInit(), 0);
    OLED_Ostrel_Init();
    std::array<uint8_t, 2048> image{};
    OLED_Ostrel_Display(image.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    const auto writes = take_writes();
    // The driver carries on without acknowledgement: all 26 initialisation writes and the full
    // frame still go out.
    EXPECT_EQ(writes.size(), 26u + 2305u);
    EXPECT_EQ(writes.back(), (sim::I2cWrite{0x3C, {0x40, 0x00}, false}));
}

// What was drawn with ROTATE_180 shows upright: logical (X, Y) at screen (X, Y).
TEST_F(OledDriverTest, GlassShowsTheImageUpright)
{
    OLED_Ostrel_Init();
    std::array<uint8_t, 2048> image{};
    Paint_NewImage(image.data(), 128, 128, ROTATE_180, BLACK);
    Paint_Clear(BLACK);
    // The corners catch a shifted image, the uneven points a turned one: mirrored in x, (19, 9)
    // would land on (108, 9).
    const std::pair<int, int> pixels[] = {{0, 0}, {127, 0}, {0, 127}, {127, 127}, {19, 9}, {64, 100}, {5, 6}};
    for (auto [x, y] : pixels)
        Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), WHITE);
    OLED_Ostrel_Display(image.data());
    const sim::Glass g = panel().glass();
    int lit = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            lit += g.at(x, y);
    // The count catches stray pixels, which the check of the listed ones below would miss.
    EXPECT_EQ(lit, static_cast<int>(std::size(pixels)));
    for (auto [x, y] : pixels)
        EXPECT_TRUE(g.at(x, y)) << x << "," << y;
}

TEST_F(OledDriverTest, GlassOfAFullPatternMatchesPixelForPixel)
{
    OLED_Ostrel_Init();
    std::array<uint8_t, 2048> image{};
    Paint_NewImage(image.data(), 128, 128, ROTATE_180, BLACK);
    // x and y enter differently, so swapped axes show: (1, 0) gives 1 and is lit, (0, 1) gives 3
    // and is dark.
    auto pattern = [](int x, int y) { return (x * x + 3 * y) % 7 < 3; };
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), pattern(x, y) ? WHITE : BLACK);
    OLED_Ostrel_Display(image.data());
    const sim::Glass g = panel().glass();
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            ASSERT_EQ(g.at(x, y), pattern(x, y)) << x << "," << y;
}
