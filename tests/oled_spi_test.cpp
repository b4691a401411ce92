// The panel on its SPI interface: the device layer's start-up, writes and
// clock, and every driver function showing over SPI what it shows over I2C.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <random>
#include <sstream>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "image_glass.h"
#include "ram_image.h"
#include "sim_fixture.h"

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

namespace {

// One SPI write as the panel took it: its D/C level and its bytes.
struct SpiWrite {
    // True when the D/C pin stood high at the write, so the bytes went to the display RAM; false
    // for commands.
    bool data;
    Bytes bytes;
    // Lets a whole list of writes be compared with one EXPECT_EQ, level and bytes together.
    bool operator==(const SpiWrite &) const = default;
};
using SpiWrites = std::vector<SpiWrite>;

// GoogleTest prints a failed comparison through this. The cast to int is needed because a uint8_t
// would go out as a character; hex digits are not padded, so 0x05 shows as 5.
std::ostream &operator<<(std::ostream &out, const SpiWrite &w)
{
    out << (w.data ? "data" : "commands");
    for (uint8_t b : w.bytes)
        out << ' ' << std::hex << int(b) << std::dec;
    return out;
}

// The usual test settings with only the panel's strapping changed, so that runs over the two buses
// differ in nothing else.
sim::Settings on_bus(bool spi)
{
    sim::Settings s = test_settings();
    s.panel = spi ? sim::Settings::Panel::Spi : sim::Settings::Panel::I2c;
    return s;
}

// A page's commands and data: what a burst sends for each page over SPI.
constexpr uint64_t kBurstBytes = 16 * (3 + 128);

} // namespace

// Fixture that starts on a panel strapped for SPI and checks the framing of the SPI traffic while
// it reads it. Tests look at the trace through lines() or sent(), which both pass it to follow().
// A test that calls take_trace() itself hides those lines from follow(), so a D/C change among
// them would leave dc_ out of step.
class SpiPanelTest : public SimTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the reconfigure then replaces its board with one whose
        // panel is on SPI.
        SimTest::SetUp();
        reconfigure(on_bus(true));
    }

    // The device layer started for the module's bus, quietly.
    void open(bool spi = true)
    {
        // The start-up messages are swallowed here; their text is checked in the start-up tests.
        testing::internal::CaptureStdout();
        ASSERT_EQ(spi ? DEV_ModuleInit_SPI() : DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        // The followed levels go back to those start-up leaves, D/C low and CS high, since an
        // earlier start may have ended with D/C high.
        dc_ = false;
        cs_ = true;
        // The start-up trace is used up, so a test sees only its own traffic. Over I2C it is just
        // dropped, as the CS and D/C rules checked in follow() are for SPI.
        spi ? lines() : take_trace();
    }

    // As a program starts: the layer and the panel's initialisation.
    void start(bool spi = true)
    {
        open(spi);
        OLED_Ostrel_Init();
        // The initialisation's commands are dropped too, but over SPI they still go through the
        // framing checks and bring dc_ up to date.
        spi ? lines() : take_trace();
    }

    // The trace since the last look, in which D/C and CS are followed.
    Lines lines()
    {
        Lines trace = take_trace();
        follow(trace);
        return trace;
    }

    // The SPI writes since the last look, with D/C as its pin was at each.
    SpiWrites sent() { return follow(take_trace()); }

    // A running total, so tests take it before and after a call and use the difference.
    uint64_t spi_bytes() const { return sim::Board::instance().spi().stats().bytes; }

    // Compares the pixels that are lit on the simulated glass with those the image should light,
    // so it covers addressing and display state as well as the bytes sent.
    void expect_glass(const Image &image, const std::string &what)
    {
        EXPECT_EQ(panel().glass().lit, glass_of_image(image.data()).lit) << what;
    }

private:
    // Every write must come with CS low, and CS must be high again right
    // after it and at rest.
    SpiWrites follow(const Lines &trace)
    {
        // Walks the trace once, keeping the pin levels as it goes, and turns each spi-write line
        // into an SpiWrite with the D/C level in force at that point.
        SpiWrites out;
        bool just_written = false;
        for (const std::string &line : trace) {
            // The line straight after a write must be the one raising CS. A trace that ends on a
            // write never gets here, but then cs_ is still low and the check at the end fails.
            if (just_written) {
                EXPECT_EQ(line, "write 8 1") << "CS high right after each write";
            }
            just_written = false;
            // Pin 25 is D/C and pin 8 is CS; the last character of the line is the level.
            if (line == "write 25 0" || line == "write 25 1")
                dc_ = line.back() == '1';
            else if (line == "write 8 0" || line == "write 8 1")
                cs_ = line.back() == '1';
            // rfind with position 0 looks only at the start of the line, so this is a prefix test.
            if (line.rfind("spi-write ", 0) != 0)
                continue;
            EXPECT_FALSE(cs_) << "CS low during each write";
            // Skips the 10 characters of "spi-write " and leaves the bytes as hex words.
            std::istringstream in(line.substr(10));
            // The level may come from an earlier look: a write that follows one of the same kind
            // has no D/C line before it.
            SpiWrite w{dc_, {}};
            for (std::string word; in >> word;)
                w.bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
            out.push_back(w);
            just_written = true;
        }
        EXPECT_TRUE(cs_) << "CS high at rest";
        return out;
    }

    // Kept between looks, because the layer writes D/C only on a change and a trace may therefore
    // not mention it at all.
    bool dc_ = false, cs_ = true;
};

TEST_F(SpiPanelTest, StartUpOpensTheMasterAndTheLayerDrivesChipSelectItself)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(DEV_ModuleInit_SPI(), 0);
    // Compared to the last character, including the odd spacing and the carriage returns.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_SPI\r\n");
    // spi-begin gives the master its pins, CE0 too, which the layer takes
    // back as its CS.
    EXPECT_EQ(take_trace(), (Lines{"init 1", "write 8 1", "fsel 8 out", "fsel 27 out", "fsel 25 out", "write 25 0",
                                   "spi-begin", "pin-function 8 ALT0", "spi-cs 3", "fsel 8 out", "spi-speed 4000000",
                                   "spi-divider 62"}));
    EXPECT_EQ(DEV_Panel_Bus(), DEV_BUS_SPI);
    EXPECT_EQ(board().gpio().function(OLED_CS), sim::PinFunction::Output);
    EXPECT_EQ(DEV_Digital_Read(OLED_CS), 1);
    // The other four SPI pins stay with the master; only pin 8 was taken back as an output.
    for (int pin : {7, 9, 10, 11})
        EXPECT_EQ(board().gpio().function(pin), sim::PinFunction::Alternate) << pin;
    // 4 MHz would need a divider of 62.5; with 62 the clock is 250000000 / 62 = 4032258 Hz, a
    // little above the rate asked for.
    EXPECT_EQ(board().spi().hz(), 4032258u) << "250 MHz over the divider 62";

    take_trace();
    DEV_ModuleExit();
    EXPECT_EQ(take_trace(), (Lines{"spi-end", "i2c-end", "pin-function 8 ALT0", "close"}));
    // Pin 8 is in this list, unlike the one above: on exit the layer hands it back as well.
    for (int pin : {7, 8, 9, 10, 11})
        EXPECT_EQ(board().gpio().function(pin), sim::PinFunction::Alt0) << pin << ": as found";

    // A start on the other bus after an SPI session must replace the remembered bus.
    reconfigure(on_bus(false));
    open(false);
    EXPECT_EQ(DEV_Panel_Bus(), DEV_BUS_I2C);
}

TEST_F(SpiPanelTest, FailedStartUps)
{
    auto s = on_bus(true);
    s.fail = sim::Settings::Fail::Init;
    reconfigure(s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DEV_ModuleInit_SPI(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init failed  !!! \r\n");
    // When the library does not open, start-up stops at once: no pin is touched and nothing is
    // closed.
    EXPECT_EQ(take_trace(), (Lines{"init 0"}));

    // The same settings with the failure moved to a later step: the library opens, and then the
    // SPI master cannot be had.
    s.fail = sim::Settings::Fail::SpiBegin;
    reconfigure(s);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_ModuleInit_SPI(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_SPI\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "the SPI controller cannot be reached: run as root (sudo)\n");
    const Lines trace = take_trace();
    const auto begin = std::find(trace.begin(), trace.end(), "spi-begin");
    // Must be an ASSERT: with no spi-begin in the trace, begin + 1 below would step past the end.
    ASSERT_NE(begin, trace.end());
    // The failed start undoes itself with the same four steps as an ordinary exit, so the caller
    // has nothing to close.
    EXPECT_EQ((Lines{begin + 1, trace.end()}), (Lines{"spi-end", "i2c-end", "pin-function 8 ALT0", "close"}));
    DEV_ModuleExit(); // closed: touches nothing
    EXPECT_TRUE(take_trace().empty());
}

// D/C is written only when it changes, CS frames each write, nothing is
// echoed; the bytes land as D/C said.
TEST_F(SpiPanelTest, AWriteSetsDcWhereItChangesAndIsFramedByCs)
{
    open();
    // Start-up leaves RST low, and bytes sent in reset are lost, so the RAM checks below need it
    // released first.
    DEV_Digital_Write(OLED_RST, 1);
    take_trace();
    // The address is page 2 (0xB2) and column 5, given as its low half 0x05 and its high half
    // 0x10.
    const uint8_t address[] = {0xB2, 0x05, 0x10}, data[] = {0xAA, 0x55}, more[] = {0x0F};
    testing::internal::CaptureStdout();
    // D/C is already low from start-up, so no write to pin 25 is expected before these commands.
    DEV_SPI_Write_DC(address, 3, 0);
    DEV_SPI_Write_DC(data, 2, 1);
    // A level of 2 counts as data like 1, and as D/C is already high the pin is not written again.
    DEV_SPI_Write_DC(more, 1, 2);
    // An empty write leaves no trace, not even the D/C change that its level 0 would otherwise
    // call for.
    DEV_SPI_Write_DC(more, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(take_trace(), (Lines{"write 8 0", "spi-write b2 05 10", "write 8 1", "write 25 1", "write 8 0",
                                   "spi-write aa 55", "write 8 1", "write 8 0", "spi-write 0f", "write 8 1"}));
    EXPECT_EQ(panel().ram(2, 5), 0xAA);
    EXPECT_EQ(panel().ram(2, 6), 0x55);
    EXPECT_EQ(panel().ram(2, 7), 0x0F);
    // The data began at column 5 and three bytes moved it on to 8.
    EXPECT_EQ(panel().registers().column, 8);
}

TEST_F(SpiPanelTest, WhileInResetTheControllerLosesWhatComes)
{
    // Only the layer is started here; OLED_Ostrel_Init() is left out so that RST stays as start-up
    // left it.
    open();
    const uint8_t on[] = {0xAF};
    DEV_SPI_Write_DC(on, 1, 0); // RST is still low after start-up
    EXPECT_FALSE(panel().registers().display_on);
    DEV_Digital_Write(OLED_RST, 1);
    DEV_SPI_Write_DC(on, 1, 0);
    EXPECT_TRUE(panel().registers().display_on);
    DEV_Digital_Write(OLED_RST, 0);
    EXPECT_FALSE(panel().registers().display_on) << "a reset returns the registers to power-on";
}

// 8 bit times a byte at the clock in force; the clock as the divider sets it.
TEST_F(SpiPanelTest, TheClockAsSetAndRatesThisBoardCannotReach)
{
    open();
    const Bytes bytes(100, 0x00);
    uint64_t before = board().now_ns();
    DEV_SPI_Write_DC(bytes.data(), 100, 1);
    // 100 bytes are 800 bit times, which at 4032258 Hz take 198400 ns in whole nanoseconds.
    EXPECT_EQ(board().now_ns() - before, 800ull * 1000000000u / 4032258u);
    take_trace();
    // 8 MHz would need a divider of 31.25; the one used is 30, so the clock comes out faster than
    // asked.
    EXPECT_EQ(DEV_SPI_Set_Speed(8000000), 0);
    EXPECT_EQ(take_trace(), (Lines{"spi-speed 8000000", "spi-divider 30"}));
    EXPECT_EQ(board().spi().hz(), 8333333u) << "250 MHz over the divider 30";
    EXPECT_EQ(DEV_SPI_Speed(), 8333333u);
    before = board().now_ns();
    DEV_SPI_Write_DC(bytes.data(), 100, 1);
    // At 8333333 Hz a bit takes 120 ns, and 800 of them 96000 ns.
    EXPECT_EQ(board().now_ns() - before, 96000u);
    take_trace();
    // Both writes count, 2 x 100 x 8 = 1600: changing the clock does not restart the count.
    EXPECT_EQ(DEV_SPI_Bit_Times(), 1600u) << "8 clocks a byte";

    struct Case {
        uint32_t hz;
        uint8_t result;
    };
    // The limits are 250 MHz over 65536, about 3814.7 Hz, and over 2, which is 125 MHz. Each is
    // tried on both sides, and then zero. The accepted rates come first, so the refusals that
    // follow can be seen to leave the clock alone.
    for (const Case c : {Case{3815, 0}, Case{125000000, 0}, Case{3814, 1}, Case{125000001, 1}, Case{0, 1}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DEV_SPI_Set_Speed(c.hz), c.result) << c.hz;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.result == 0) {
            EXPECT_EQ(err, "");
            const Lines trace = take_trace();
            ASSERT_EQ(trace.size(), 2u);
            EXPECT_EQ(trace[0], "spi-speed " + std::to_string(c.hz));
        } else {
            EXPECT_EQ(err, "the SPI clock cannot be set to " + std::to_string(c.hz) +
                               " Hz: the SPI0 divider reaches 3815 Hz to 125000000 Hz only\n");
            EXPECT_TRUE(take_trace().empty()) << "the library is not asked";
        }
    }
    EXPECT_EQ(board().spi().hz(), 125000000u);
    EXPECT_EQ(DEV_SPI_Speed(), 125000000u) << "as the last rate set";
    // A new start brings back the default clock and a zero count, whatever the session before had
    // set.
    DEV_ModuleExit();
    open();
    EXPECT_EQ(DEV_SPI_Speed(), 4032258u);
    EXPECT_EQ(DEV_SPI_Bit_Times(), 0u) << "counted from start-up";
}

// The same calls on a module strapped for I2C and on one strapped for SPI:
// the same registers and the same glass after each.
TEST_F(SpiPanelTest, EveryDriverFunctionShowsOverSpiWhatItShowsOverI2c)
{
    // What one look records: the pixels and the controller's registers. Two runs agree only if
    // both match at every look.
    struct Seen {
        sim::Glass glass;
        sim::Sh1107::Registers registers;
        bool operator==(const Seen &) const = default;
    };
    // Plays one fixed script on a freshly configured board and returns the looks in order, so that
    // the two runs can be compared entry by entry.
    const auto run = [&](bool spi) {
        reconfigure(on_bus(spi));
        start(spi);
        std::vector<Seen> seen;
        const auto look = [&] { seen.push_back({panel().glass(), panel().registers()}); };
        look();
        // The generator is seeded inside the lambda, so both runs draw the same images and the
        // same bit flips.
        std::mt19937 rng(7);
        Image image = random_image(rng);
        OLED_Ostrel_Display(image.data());
        look();
        // A single flipped bit, the smallest change a delta can be given.
        image[5] ^= 0x10;
        EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
        look();
        image = random_image(rng);
        EXPECT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
        look();
        // Twenty random flips; two may fall on one bit and cancel, which does no harm as both runs
        // do the same.
        for (int n = 0; n < 20; n++)
            image[rng() % image.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
        look();
        OLED_Ostrel_Display(image.data()); // after a delta: vertical addressing again
        look();
        EXPECT_EQ(OLED_Ostrel_SetContrast(0x42), 0);
        EXPECT_EQ(OLED_Ostrel_Invert(1), 0);
        look();
        OLED_Ostrel_Clear();
        look();
        EXPECT_EQ(OLED_Ostrel_Power(0), 0);
        look();
        expect_glass(Image{}, spi ? "SPI" : "I2C"); // off: dark
        return seen;
    };
    const std::vector<Seen> i2c = run(false);
    const std::vector<Seen> spi = run(true);
    EXPECT_EQ(spi, i2c);
    // Look 0 is after initialisation and look 1 after the first display. Without this check two
    // panels that stayed dark would pass as equal.
    EXPECT_NE(i2c[1].glass, i2c[0].glass) << "the calls show something";
}

TEST_F(SpiPanelTest, GlassEqualsTheImageAfterEveryBurstAndDeltaOfRandomSequences)
{
    start();
    // A fixed seed makes a failing step come back on the next run.
    std::mt19937 rng(2026);
    Image image{};
    for (int step = 0; step < 120; step++) {
        switch (step % 4) {
        case 0: image = random_image(rng); break;
        case 1:
            // The bound is drawn anew on each turn, so the number of flips varies; there is at
            // least one, as 0 is below the smallest bound of 1.
            for (int n = 0; n < 1 + static_cast<int>(rng() % 12); n++)
                image[rng() % image.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 2: break; // unchanged
        case 3: {
            image.fill(0);
            const int x = static_cast<int>(rng() % 128), y = static_cast<int>(rng() % 128);
            // Rows are 16 bytes with the leftmost pixel in the top bit: x 19, y 9 is byte 9 * 16 +
            // 2 = 146, mask 0x80 >> 3 = 0x10.
            image[static_cast<size_t>(y * 16 + x / 8)] = static_cast<uint8_t>(0x80 >> (x % 8));
            break;
        }
        }
        // About one update in four is a burst, so deltas also have to start from the state a burst
        // leaves behind.
        const bool burst = rng() % 4 == 0;
        const uint64_t bytes0 = spi_bytes();
        ASSERT_EQ(burst ? OLED_Ostrel_Display_Burst(image.data()) : OLED_Ostrel_Display_Delta(image.data()), 0);
        const SpiWrites writes = sent();
        const std::string what = std::string(burst ? "burst" : "delta") + " of step " + std::to_string(step);
        expect_glass(image, what);
        if (!burst) {
            // A burst's bytes, and its switch to page addressing wherever
            // the controller may not be in it.
            EXPECT_LE(spi_bytes() - bytes0, kBurstBytes + 1) << what;
        }
        // With the image unchanged a delta must send nothing at all, whether a burst or a delta
        // came before it.
        if (!burst && step % 4 == 2 && step > 0) {
            EXPECT_TRUE(writes.empty()) << what;
        }
    }
}

TEST_F(SpiPanelTest, BurstIsAPageAtATimeCommandsThenData)
{
    start();
    std::mt19937 rng(1);
    const Image image = random_image(rng);
    const uint64_t bytes0 = spi_bytes();
    ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    const SpiWrites writes = sent();
    // 16 pages, each one write of commands and one of data.
    ASSERT_EQ(writes.size(), 32u);
    for (int p = 0; p < 16; p++) {
        // Page p, then column 0 as its low half 0x00 and its high half 0x10.
        Bytes address{static_cast<uint8_t>(0xB0 + p), 0x00, 0x10};
        // Page addressing (0x20) is selected once, ahead of the first page's address and in the
        // same write.
        if (p == 0)
            address.insert(address.begin(), 0x20);
        EXPECT_EQ(writes[static_cast<size_t>(2 * p)], (SpiWrite{false, address})) << p;
        EXPECT_TRUE(writes[static_cast<size_t>(2 * p + 1)].data) << p;
        EXPECT_EQ(writes[static_cast<size_t>(2 * p + 1)].bytes.size(), 128u) << p;
    }
    // 16 x 131 = 2096 bytes, and one more for the 0x20.
    EXPECT_EQ(spi_bytes() - bytes0, kBurstBytes + 1);
    expect_glass(image, "after the burst");
}

// Over SPI a new write costs only its commands and two D/C changes, so runs
// join over shorter gaps than over I2C; the commands the controller holds
// are left out as there.
TEST_F(SpiPanelTest, ExactTrafficOfSmallDeltas)
{
    struct Case {
        const char *what;
        std::vector<RamChange> changes;
        SpiWrites expected;
    };
    // Changes are {page, column}, and their new bytes are 0xA0, 0xA1 in order. A gap is joined
    // when it is at most one column longer than the commands a new address needs: up to 2 columns
    // where the low half is enough, up to 3 where both halves change. Column 40 is 0x28, sent as
    // 0x08 and 0x12.
    const Case cases[] = {
        {"one byte: page and both column halves", {{3, 40}}, {{false, {0xB3, 0x08, 0x12}}, {true, {0xA0}}}},
        {"gap of 2 columns, low half only: joined",
         {{3, 2}, {3, 5}},
         {{false, {0xB3, 0x02, 0x10}}, {true, {0xA0, 0, 0, 0xA1}}}},
        {"gap of 3 columns, low half only: its command",
         {{3, 2}, {3, 6}},
         {{false, {0xB3, 0x02, 0x10}}, {true, {0xA0}}, {false, {0x06}}, {true, {0xA1}}}},
        {"gap of 3 columns across a column-high boundary: joined",
         {{3, 12}, {3, 16}},
         {{false, {0xB3, 0x0C, 0x10}}, {true, {0xA0, 0, 0, 0, 0xA1}}}},
        {"gap of 4 columns across a column-high boundary: both halves",
         {{3, 11}, {3, 16}},
         {{false, {0xB3, 0x0B, 0x10}}, {true, {0xA0}}, {false, {0x00, 0x11}}, {true, {0xA1}}}},
        {"adjacent pages where the column has advanced to: only the page",
         {{3, 40}, {4, 41}},
         {{false, {0xB3, 0x08, 0x12}}, {true, {0xA0}}, {false, {0xB4}}, {true, {0xA1}}}},
        {"column 127 then column 0 of the next page: the column is unknown after 127",
         {{3, 127}, {4, 0}},
         {{false, {0xB3, 0x0F, 0x17}}, {true, {0xA0}}, {false, {0xB4, 0x00, 0x10}}, {true, {0xA1}}}},
    };
    start();
    for (const Case &c : cases) {
        Image image{};
        // Gives each case the same start: a blank panel already in page addressing, with the
        // column unknown after a write to column 127. That is why each expected list begins with a
        // full address.
        ASSERT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
        sent();
        put_changes(image, c.changes);
        EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
        EXPECT_EQ(sent(), c.expected) << c.what;
        expect_glass(image, c.what);
    }

    // One byte where the column stands: data only, D/C already high.
    Image image{};
    // This delta also blanks the two bytes left by the last case. It ends with page 5, column 20,
    // so the column then stands at 21.
    set_ram_byte(image, 5, 20, 0x11);
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    sent();
    set_ram_byte(image, 5, 21, 0x22);
    ASSERT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    // Looks at the raw lines rather than sent(), since the point is that no write to pin 25
    // appears.
    EXPECT_EQ(lines(), (Lines{"write 8 0", "spi-write 22", "write 8 1"}));
}

// The byte-at-a-time traffic: each byte a write of its own.
TEST_F(SpiPanelTest, ThePartsDisplayAndControlsOverSpi)
{
    start();
    std::mt19937 rng(3);
    const Image image = random_image(rng);
    OLED_Ostrel_Display(image.data());
    const SpiWrites writes = sent();
    // One page command, then for each of the 128 image rows two column commands and 16 data bytes:
    // 1 + 128 x 18 = 2305.
    ASSERT_EQ(writes.size(), 2305u);
    EXPECT_EQ(writes[0], (SpiWrite{false, {0xB0}}));
    EXPECT_EQ(writes[1], (SpiWrite{false, {0x0F}})) << "image row 0 goes to column 127";
    EXPECT_EQ(writes[2], (SpiWrite{false, {0x17}}));
    // The bits of each image byte go out in reverse order.
    EXPECT_EQ(writes[3], (SpiWrite{true, {reversed(image[0])}}));
    expect_glass(image, "the byte-at-a-time display");

    // The three controls share one signature, so a table of function pointers can drive them.
    struct Case {
        uint8_t (*call)(uint8_t);
        uint8_t argument;
        Bytes commands;
    };
    const Case cases[] = {
        {OLED_Ostrel_SetContrast, 0x7F, {0x81, 0x7F}},
        {OLED_Ostrel_Power, 0, {0xAE}},
        {OLED_Ostrel_Invert, 1, {0xA7}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(c.argument), 0);
        // A command and its argument travel in one write, both with D/C low.
        EXPECT_EQ(sent(), (SpiWrites{{false, c.commands}}));
    }
    // Checked after all three calls, so no later control may have undone an earlier one.
    EXPECT_EQ(panel().registers().contrast, 0x7F);
    EXPECT_FALSE(panel().registers().display_on);
    EXPECT_TRUE(panel().registers().reverse);
}
