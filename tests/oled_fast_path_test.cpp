// The driver's fast path: bursts, deltas and controls, their exact traffic,
// what the glass shows after them, and how they come back from bus errors.
#include "OLED_Ostrel.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "DEV_Config.h"
#include "oled_bits.h"
#include "image_glass.h"
#include "ram_image.h"
#include "sim_fixture.h"

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<Bytes>;

namespace {

constexpr int kInitWrites = 26;
constexpr uint64_t kBurstBits = 16 * (1 + 9 * (1 + 1 + 3) + 1 + 1 + 9 * (1 + 1 + 128) + 1); // 19,504
constexpr uint64_t kModeSwitchBits = 9;

// The data transaction of a page from the image, as the controller takes it.
Bytes page_data(const Image &image, int page)
{
    Bytes b{0x40};
    for (int c = 0; c < 128; c++)
        b.push_back(ram_byte(image, page, c));
    return b;
}

uint64_t bits_of(const Writes &writes)
{
    uint64_t bits = 0;
    for (const Bytes &w : writes)
        bits += 1 + 9 * (1 + w.size()) + 1;
    return bits;
}

} // namespace

class FastPathTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        start();
    }

    // Start-up and the panel's initialisation, as a program does them.
    void start()
    {
        testing::internal::CaptureStdout();
        ASSERT_EQ(DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        OLED_Ostrel_Init();
        take_trace();
        take_writes();
    }

    // The writes since the last look, checked for what no driver may rely
    // on; each has been acknowledged.
    Writes sent()
    {
        const auto trace = take_trace();
        for (const std::string &line : trace) {
            EXPECT_NE(line, "sh1107: data past column 127 dropped");
            EXPECT_EQ(line.find("sh1107-unknown"), std::string::npos) << line;
        }
        return payloads(take_writes());
    }

    void expect_glass(const Image &image, const std::string &what)
    {
        EXPECT_EQ(panel().glass().lit, glass_of_image(image.data()).lit) << what;
    }
};

TEST_F(FastPathTest, BurstSendsAPagePerWriteWithItsAddressAndCosts19513BitTimes)
{
    std::mt19937 rng(1);
    const Image image = random_image(rng);
    const uint64_t bits0 = DEV_I2C_Bit_Times();
    EXPECT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    const Writes writes = sent();
    Writes expected;
    for (int p = 0; p < 16; p++) {
        Bytes address{0x00, static_cast<uint8_t>(0xB0 + p), 0x00, 0x10};
        if (p == 0)
            address.insert(address.begin() + 1, 0x20); // page addressing, inside the first page's commands
        expected.push_back(address);
        expected.push_back(page_data(image, p));
    }
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(DEV_I2C_Bit_Times() - bits0, kBurstBits + kModeSwitchBits);
    EXPECT_EQ(bits_of(writes), 19513u);
    expect_glass(image, "after the burst");

    // Already in page addressing: the switch is left out.
    const Image other = random_image(rng);
    EXPECT_EQ(OLED_Ostrel_Display_Burst(other.data()), 0);
    EXPECT_EQ(bits_of(sent()), kBurstBits);
    expect_glass(other, "after the second burst");

    // The byte-at-a-time display shows the same glass for the same image.
    const sim::Glass burst_glass = panel().glass();
    OLED_Ostrel_Display(other.data());
    EXPECT_EQ(panel().glass(), burst_glass);
}

TEST_F(FastPathTest, GlassEqualsTheImageAfterEveryBurstAndDeltaOfRandomSequences)
{
    std::mt19937 rng(2025);
    Image image{};
    // Single pixels at the corners and on both sides of every page edge.
    std::vector<std::pair<int, int>> edges;
    for (int x : {0, 7, 8, 15, 16, 63, 64, 119, 120, 127})
        for (int y : {0, 1, 63, 126, 127})
            edges.push_back({x, y});
    enum Kind { Dense, Sparse, Single, Unchanged, AllNew };
    for (int step = 0; step < 240; step++) {
        const Kind kind = static_cast<Kind>(step % 5 == 4 ? rng() % 5 : step % 5);
        switch (kind) {
        case Dense: image = random_image(rng); break;
        case Sparse:
            for (int n = 0; n < 1 + static_cast<int>(rng() % 12); n++)
                image[rng() % image.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case Single: {
            image.fill(0);
            const auto [x, y] = edges[rng() % edges.size()];
            image[static_cast<size_t>(y * 16 + x / 8)] = static_cast<uint8_t>(0x80 >> (x % 8));
            break;
        }
        case Unchanged: break;
        case AllNew:
            for (uint8_t &b : image)
                b = static_cast<uint8_t>(~b);
            break;
        }
        const bool burst = rng() % 4 == 0;
        const uint64_t bits0 = DEV_I2C_Bit_Times();
        ASSERT_EQ(burst ? OLED_Ostrel_Display_Burst(image.data()) : OLED_Ostrel_Display_Delta(image.data()), 0);
        const Writes writes = sent();
        const uint64_t bits = DEV_I2C_Bit_Times() - bits0;
        EXPECT_EQ(bits, bits_of(writes));
        const std::string what = std::string(burst ? "burst" : "delta") + " of step " + std::to_string(step);
        expect_glass(image, what);
        if (!burst) {
            // A burst's bit times, and its switch to page addressing
            // wherever the controller may not be in it.
            EXPECT_LE(bits, kBurstBits + kModeSwitchBits) << what;
        }
        if (!burst && kind == Unchanged && step > 0) {
            EXPECT_TRUE(writes.empty()) << what;
        }
    }
}

// Changes in one page are joined where the unchanged bytes between them cost
// fewer bit times than a break; a lone byte or two ride as Co = 1 pairs in
// the next write, which may make the break the cheaper; two changes down one column go in vertical addressing;
// the page and column halves the controller holds are left out.
TEST_F(FastPathTest, ExactTrafficOfSmallDeltas)
{
    struct Case {
        const char *what;
        std::vector<RamChange> changes;
        Writes expected;
    };
    const Case cases[] = {
        {"one byte: page and both column halves, commands apart from the data (76 bit times)",
         {{3, 40}},
         {{0x00, 0xB3, 0x08, 0x12}, {0x40, 0xA0}}},
        {"gap of 4 columns, low half only: the first byte and the command as pairs (joined would be 121)",
         {{3, 2}, {3, 7}},
         {{0x00, 0xB3, 0x02, 0x10}, {0xC0, 0xA0, 0x80, 0x07, 0x40, 0xA1}}},
        {"gap of 5 columns, low half only: the first byte and the command as pairs in the second's write",
         {{3, 2}, {3, 8}},
         {{0x00, 0xB3, 0x02, 0x10}, {0xC0, 0xA0, 0x80, 0x08, 0x40, 0xA1}}},
        {"gap of 6 columns across a column-high boundary: both halves as pairs (joined would be 139)",
         {{3, 9}, {3, 16}},
         {{0x00, 0xB3, 0x09, 0x10}, {0xC0, 0xA0, 0x80, 0x00, 0x80, 0x11, 0x40, 0xA1}}},
        {"three changes with gaps of 2: joined",
         {{3, 2}, {3, 5}, {3, 8}},
         {{0x00, 0xB3, 0x02, 0x10}, {0x40, 0xA0, 0, 0, 0xA1, 0, 0, 0xA2}}},
        {"gap of 7 columns across a column-high boundary: both halves as pairs",
         {{3, 8}, {3, 16}},
         {{0x00, 0xB3, 0x08, 0x10}, {0xC0, 0xA0, 0x80, 0x00, 0x80, 0x11, 0x40, 0xA1}}},
        {"adjacent pages at the same column: down the column in vertical addressing",
         {{3, 40}, {4, 40}},
         {{0x00, 0x21, 0xB3, 0x08, 0x12}, {0x40, 0xA0, 0xA1}}},
        {"adjacent pages where the column has advanced to: only the page",
         {{3, 40}, {4, 41}},
         {{0x00, 0xB3, 0x08, 0x12}, {0xC0, 0xA0, 0x80, 0xB4, 0x40, 0xA1}}},
        {"column 127 then column 0 of the next page: down the column, the page coming with the first byte",
         {{3, 127}, {4, 0}},
         {{0x00, 0x21, 0xB3, 0x0F, 0x17}, {0xC0, 0xA0, 0x80, 0x00, 0x80, 0x10, 0x40, 0xA1}}},
        {"column 127 then column 0 of the page after the next: the column is unknown after 127",
         {{3, 127}, {5, 0}},
         {{0x00, 0xB3, 0x0F, 0x17}, {0xC0, 0xA0, 0x00, 0xB5, 0x00, 0x10}, {0x40, 0xA1}}},
    };
    for (const Case &c : cases) {
        Image image{};
        ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
        sent();
        put_changes(image, c.changes);
        const uint64_t bits0 = DEV_I2C_Bit_Times();
        EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
        EXPECT_EQ(sent(), c.expected) << c.what;
        EXPECT_EQ(DEV_I2C_Bit_Times() - bits0, bits_of(c.expected)) << c.what;
        expect_glass(image, c.what);
    }
}

TEST_F(FastPathTest, DeltaReusesThePointerItLeftAndOneByteCostsAtMost83BitTimes)
{
    Image image{};
    ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    sent();
    set_ram_byte(image, 5, 20, 0x11);
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    EXPECT_EQ(sent(), (Writes{{0x00, 0xB5, 0x04, 0x11}, {0x40, 0x11}}));
    set_ram_byte(image, 5, 21, 0x22); // where the column now stands
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    EXPECT_EQ(sent(), (Writes{{0x40, 0x22}}));
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    EXPECT_TRUE(sent().empty()) << "an unchanged frame sends nothing";

    // Any one byte, wherever the pointer stands.
    std::mt19937 rng(5);
    for (int n = 0; n < 300; n++) {
        image[rng() % image.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        const uint64_t bits0 = DEV_I2C_Bit_Times();
        ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
        EXPECT_LE(DEV_I2C_Bit_Times() - bits0, 83u);
        sent();
    }
    expect_glass(image, "after single-byte deltas");
}

// A refused write ends the call; what the controller holds is then unknown,
// so the next delta sends the whole frame and the glass is repaired.
TEST_F(FastPathTest, RefusedWriteEndsTheFrameAndTheNextDeltaRepairsIt)
{
    std::mt19937 rng(3);
    const Image first = random_image(rng), second = random_image(rng);
    for (int refused : {1, 17, 32}) { // of the 32 writes of a burst
        auto s = test_settings();
        s.fail = sim::Settings::Fail::Nack;
        s.nack_first = s.nack_last = kInitWrites + refused;
        reconfigure(s);
        start();
        testing::internal::CaptureStderr();
        EXPECT_EQ(OLED_Ostrel_Display_Burst(first.data()), 1) << refused;
        const auto trace = take_trace();
        EXPECT_EQ(trace.size(), static_cast<size_t>(refused)) << "nothing sent after the refused write";
        EXPECT_FALSE(take_writes().back().ack);
        EXPECT_EQ(OLED_Ostrel_Display_Delta(second.data()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "the panel does not answer at 0x3C: check its wiring and its I2C setting\n");
        const Writes repair = sent();
        EXPECT_EQ(repair.size(), 32u) << refused;
        EXPECT_EQ(repair[0], (Bytes{0x00, 0x20, 0xB0, 0x00, 0x10})) << "nothing is assumed of the controller";
        expect_glass(second, "repaired after write " + std::to_string(refused));
    }

    // A refused write inside a delta: the next delta sends everything again.
    auto s = test_settings();
    s.fail = sim::Settings::Fail::Nack;
    s.nack_first = s.nack_last = kInitWrites + 32 + 1;
    reconfigure(s);
    start();
    Image image = first;
    ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    set_ram_byte(image, 7, 7, 0x77);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 1);
    testing::internal::GetCapturedStderr();
    sent();
    EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    EXPECT_EQ(sent().size(), 32u);
    expect_glass(image, "repaired after a refused delta");
}

TEST_F(FastPathTest, NoPanelAtAllIsReportedOnceAndEveryCallFails)
{
    auto s = test_settings();
    s.fail = sim::Settings::Fail::NoPanel;
    reconfigure(s);
    testing::internal::CaptureStderr();
    start();
    Image image{};
    image[100] = 0x5A;
    EXPECT_EQ(OLED_Ostrel_Display_Burst(image.data()), 1);
    EXPECT_EQ(take_writes().size(), 1u);
    EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 1);
    EXPECT_EQ(OLED_Ostrel_SetContrast(0x10), 1);
    EXPECT_EQ(OLED_Ostrel_Power(1), 1);
    EXPECT_EQ(OLED_Ostrel_Invert(1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the panel does not answer at 0x3C: check its wiring and its I2C setting\n");
}

// The byte-at-a-time display relies on vertical addressing: after a burst or
// a delta it sets it again first, and the next delta knows nothing.
TEST_F(FastPathTest, ThePartsDisplayAndClearAfterADelta)
{
    std::mt19937 rng(4);
    const Image a = random_image(rng), b = random_image(rng);
    ASSERT_EQ(OLED_Ostrel_Display_Delta(a.data()), 0);
    sent();
    OLED_Ostrel_Display(b.data());
    Writes writes = sent();
    ASSERT_EQ(writes.size(), 1u + 2305u);
    EXPECT_EQ(writes[0], (Bytes{0x00, 0x21}));
    EXPECT_EQ(writes[1], (Bytes{0x00, 0xB0}));
    expect_glass(b, "the byte-at-a-time display after a delta");
    OLED_Ostrel_Display(b.data());
    EXPECT_EQ(sent().size(), 2305u) << "vertical addressing is set once";

    ASSERT_EQ(OLED_Ostrel_Display_Delta(b.data()), 0);
    writes = sent();
    EXPECT_EQ(writes.size(), 32u) << "after the byte-at-a-time display nothing is known";
    EXPECT_EQ(writes[0], (Bytes{0x00, 0x20, 0xB0, 0x00, 0x10}));
    OLED_Ostrel_Clear();
    writes = sent();
    EXPECT_EQ(writes[0], (Bytes{0x00, 0x21}));
    EXPECT_EQ(writes.size(), 1u + 2305u);
    expect_glass(Image{}, "clear after a delta");
}

TEST_F(FastPathTest, ControlsAreOneWriteOfTheirCommand)
{
    struct Case {
        uint8_t (*call)(uint8_t);
        uint8_t argument;
        Bytes write;
    };
    const Case cases[] = {
        {OLED_Ostrel_SetContrast, 0x7F, {0x00, 0x81, 0x7F}}, {OLED_Ostrel_SetContrast, 0xFF, {0x00, 0x81, 0xFF}},
        {OLED_Ostrel_Power, 0, {0x00, 0xAE}},                {OLED_Ostrel_Power, 2, {0x00, 0xAF}},
        {OLED_Ostrel_Invert, 1, {0x00, 0xA7}},               {OLED_Ostrel_Invert, 0, {0x00, 0xA6}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(c.argument), 0);
        EXPECT_EQ(sent(), Writes{c.write});
    }
    const auto &r = panel().registers();
    EXPECT_EQ(r.contrast, 0xFF);
    EXPECT_TRUE(r.display_on);
    EXPECT_FALSE(r.reverse);

    // They leave what the delta knows alone.
    Image image{};
    image[7] = 0x42;
    ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    ASSERT_EQ(OLED_Ostrel_Invert(1), 0);
    EXPECT_TRUE(panel().registers().reverse);
    EXPECT_FALSE(panel().glass().at(127 - 57, 127)) << "a lit pixel shows dark";
    sent();
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    EXPECT_TRUE(sent().empty());
}

// The player's half turn of a frame, eight bytes at a time, against the same
// worked out byte by byte, for a frame and for lengths with a tail.
TEST(TurnHalf, IsEveryByteBitReversedBackToFront)
{
    std::mt19937 rng(9);
    for (size_t n : {size_t{2048}, size_t{13}, size_t{7}, size_t{0}}) {
        std::vector<uint8_t> from(n), to(n, 0xEE);
        for (uint8_t &b : from)
            b = static_cast<uint8_t>(rng());
        oled::turn_half(from.data(), to.data(), n);
        for (size_t i = 0; i < n; i++)
            ASSERT_EQ(to[n - 1 - i], reversed(from[i])) << "byte " << i << " of " << n;
    }
}
