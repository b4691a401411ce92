// The simulated board as hardware: refused writes, the panel's column after
// 127, the BSC clock, when a picture settles, SIGINT at a chosen picture or
// moment, and the SPI0 master with the module strapped for either bus.
#include "board.h"

#include <gtest/gtest.h>

#include <csignal>

#include "DEV_Config.h"
#include "sim_fixture.h"

using Lines = std::vector<std::string>;

namespace {

uint8_t write(std::initializer_list<uint8_t> bytes)
{
    const std::vector<char> buf(bytes.begin(), bytes.end());
    return sim::Board::instance().i2c_write(buf.data(), static_cast<uint32_t>(buf.size()));
}

volatile std::sig_atomic_t interrupts = 0;

} // namespace

class SimBoardTest : public SimTest {
protected:
    // The device layer started, and the panel out of reset; traced unless
    // asked not to be.
    void open(sim::Settings s = test_settings(), bool traced = true)
    {
        if (traced) {
            reconfigure(s);
        } else {
            DEV_ModuleExit();
            board().configure(s);
        }
        testing::internal::CaptureStdout();
        ASSERT_EQ(DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        DEV_Digital_Write(OLED_RST, 1);
        if (traced)
            take_trace();
    }
};

TEST_F(SimBoardTest, RefusedWritesReachNoDevice)
{
    auto s = test_settings();
    s.fail = sim::Settings::Fail::Nack;
    s.nack_first = 2;
    s.nack_last = 3;
    open(s);
    EXPECT_EQ(write({0x00, 0x81, 0x11}), 0);
    EXPECT_EQ(write({0x00, 0x81, 0x22}), 1);
    EXPECT_EQ(write({0x00, 0xAF}), 1);
    EXPECT_EQ(panel().registers().contrast, 0x11);
    EXPECT_FALSE(panel().registers().display_on);
    EXPECT_EQ(write({0x00, 0xAF}), 0);
    EXPECT_TRUE(panel().registers().display_on);
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 81 11 ack", "i2c-write 00 81 22 nack", "i2c-write 00 af nack",
                                   "i2c-write 00 af ack"}));
    EXPECT_EQ(take_writes(), (std::vector<sim::I2cWrite>{{0x3C, {0x00, 0x81, 0x11}, true},
                                                         {0x3C, {0x00, 0x81, 0x22}, false},
                                                         {0x3C, {0x00, 0xAF}, false},
                                                         {0x3C, {0x00, 0xAF}, true}}));
    // Without a kept trace the writes are not logged either.
    board().configure(s);
    write({0x00, 0xAF});
    EXPECT_TRUE(board().i2c_log().empty());
}

TEST_F(SimBoardTest, DataPastColumn127IsDroppedAndSaidOncePerWrite)
{
    open();
    write({0x00, 0xB2, 0x0E, 0x17});
    write({0x40, 1, 2, 3, 4});
    write({0x40, 5});
    write({0x00, 0x00});
    write({0x40, 6});
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 b2 0e 17 ack", "i2c-write 40 01 02 03 04 ack",
                                   "sh1107: data past column 127 dropped", "i2c-write 40 05 ack",
                                   "sh1107: data past column 127 dropped", "i2c-write 00 00 ack",
                                   "i2c-write 40 06 ack"}));
    EXPECT_EQ(panel().ram(2, 127), 2);
    EXPECT_EQ(panel().ram(2, 112), 6);
}

// The BSC master: 250 MHz over an even divider; bcm2835_i2c_set_baudrate
// sets 250 MHz / rate with the low bit cleared. Bus time adds up each write
// at the rate it ran at.
TEST_F(SimBoardTest, TheBusClockFollowsTheDividerAndEachWriteTakesItsTime)
{
    auto s = test_settings();
    s.i2c_hz = 100000;
    open(s);
    write({0x00, 0xAF}); // 29 bit times
    EXPECT_EQ(board().now_ns(), 290000u);
    sim::Board::instance().i2c_set_baudrate(400000);
    EXPECT_EQ(board().i2c_hz(), 400641u);
    write({0x00, 0xAF});
    EXPECT_EQ(board().now_ns(), 290000u + 29ull * 1000000000u / 400641u);
    EXPECT_DOUBLE_EQ(board().bus_ms(), 0.29 + 29 * 1000.0 / 400641);
    struct Case {
        uint16_t divider;
        uint32_t hz;
    };
    for (const Case c : {Case{2500, 100000}, Case{625, 400641}, Case{2, 125000000}, Case{0, 7629}}) {
        sim::Board::instance().i2c_set_divider(c.divider);
        EXPECT_EQ(board().i2c_hz(), c.hz) << c.divider;
    }
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 af ack", "i2c-baudrate 400000", "i2c-divider 624", "i2c-write 00 af ack",
                                   "i2c-divider 2500", "i2c-divider 625", "i2c-divider 2", "i2c-divider 0"}));

    s.i2c_hz = 0; // no bus time, whatever the program sets
    open(s);
    sim::Board::instance().i2c_set_baudrate(400000);
    write({0x00, 0xAF});
    EXPECT_EQ(board().i2c_hz(), 0u);
    EXPECT_EQ(board().now_ns(), 0u);
}

// A picture settles when the program stops sending: at a delay, at a look
// at the clock, at close, whenever display data came after the last one.
TEST_F(SimBoardTest, APictureSettlesAtADelayATimerReadAndClose)
{
    open();
    const auto pictures = [&] { return board().stats().pictures; };
    write({0x00, 0xAF});
    sim::Board::instance().st_read();
    sim::Board::instance().delay(1);
    EXPECT_EQ(pictures(), 0u) << "commands alone are no picture";
    write({0x40, 0xFF});
    sim::Board::instance().st_read();
    sim::Board::instance().st_read();
    EXPECT_EQ(pictures(), 1u);
    write({0x40, 0xFF});
    sim::Board::instance().delay_us(10);
    EXPECT_EQ(pictures(), 2u);
    write({0x40, 0xFF});
    sim::Board::instance().close();
    EXPECT_EQ(pictures(), 3u);
    sim::Board::instance().close();
    EXPECT_EQ(pictures(), 3u);
}

class SimBoardSigintTest : public SimBoardTest {
protected:
    void SetUp() override
    {
        SimBoardTest::SetUp();
        interrupts = 0;
        struct sigaction count = {};
        count.sa_handler = [](int) { interrupts = interrupts + 1; };
        sigaction(SIGINT, &count, &old_);
    }
    void TearDown() override
    {
        sigaction(SIGINT, &old_, nullptr);
        SimBoardTest::TearDown();
    }

    struct sigaction old_ = {};
};

// Right after the picture has settled: the delay it settled at is cut short,
// as a signal cuts a sleep.
TEST_F(SimBoardSigintTest, AtAPicture)
{
    auto s = test_settings();
    s.sigint = sim::Settings::SigintAt::Picture;
    s.sigint_at = 2;
    open(s);
    for (int picture = 1; picture <= 3; picture++) {
        write({0x40, static_cast<uint8_t>(picture)});
        const uint64_t before = board().now_ns();
        sim::Board::instance().delay(10);
        EXPECT_EQ(interrupts, picture >= 2 ? 1 : 0) << picture;
        EXPECT_EQ(board().now_ns() - before, picture == 2 ? 0u : 10000000u) << picture;
    }
}

TEST_F(SimBoardSigintTest, AtAMomentOfTheClock)
{
    auto s = test_settings();
    s.sigint = sim::Settings::SigintAt::Ms;
    s.sigint_at = 25;
    s.i2c_hz = 100000;
    open(s);
    sim::Board::instance().delay(10);
    sim::Board::instance().delay(10);
    EXPECT_EQ(interrupts, 0);
    sim::Board::instance().delay(10);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(board().now_ns(), 25000000u) << "the delay ends where the signal came";
    sim::Board::instance().delay(10);
    EXPECT_EQ(interrupts, 1) << "once";

    s.sigint_at = 1;
    open(s);
    for (int n = 0; n < 3; n++)
        write({0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // 110 bit times: 1.1 ms each
    EXPECT_EQ(interrupts, 2) << "a write is not cut short; the signal comes right after it";
    EXPECT_EQ(board().now_ns(), 3300000u);
}

// Writes nobody traces take a short way through the board: they must end
// where traced ones end, through everything a program may do between them.
TEST_F(SimBoardSigintTest, WritesNobodyTracesDoWhatTracedOnesDo)
{
    struct Run {
        std::vector<uint64_t> events; // each write's result, the clock and the interrupts after it, then the figures
        std::vector<uint8_t> ram;
        sim::Glass glass;
    };
    const auto play = [&](const sim::Settings &s, bool traced) {
        Run run;
        open(s, traced);
        interrupts = 0;
        const auto w = [&](std::initializer_list<uint8_t> bytes) {
            run.events.push_back(write(bytes));
            run.events.push_back(board().now_ns());
            run.events.push_back(static_cast<uint64_t>(interrupts));
        };
        w({0x00, 0xAF, 0x21, 0xB0, 0x00, 0x10}); // on, vertical addressing, page 0, column 0
        for (uint8_t i = 0; i < 40; i++)
            w({0x40, i});
        w({0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
        w({0x80, 0xB3, 0x40, 7, 8});
        w({0x80, 0x20, 0x80, 0x0E, 0x80, 0x17, 0x40, 1, 2, 3, 4}); // page addressing, past column 127
        w({0x00, 0x5A});                                           // no command the panel knows
        sim::Board::instance().i2c_set_divider(626);
        w({0x80, 0x10, 0xC0, 9});
        sim::Board::instance().delay(2);
        DEV_Digital_Write(OLED_CS, 1);
        w({0x40, 9}); // nobody answers
        DEV_Digital_Write(OLED_CS, 0);
        DEV_Digital_Write(OLED_RST, 0);
        w({0x00, 0xAE}); // in reset
        DEV_Digital_Write(OLED_RST, 1);
        w({0x00, 0xAF, 0x21});
        sim::Board::instance().i2c_end();
        w({0x40, 1}); // the bus is off
        sim::Board::instance().i2c_begin();
        sim::Board::instance().i2c_set_address(0x3D);
        w({0x40, 2}); // at the other address
        sim::Board::instance().i2c_set_address(0x3C);
        for (uint8_t i = 0; i < 20; i++)
            w({0x40, static_cast<uint8_t>(0xF0 | i)});
        sim::Board::instance().st_read();
        const sim::BusStats &st = board().stats();
        run.events.insert(run.events.end(), {st.writes, st.payload_bytes, st.wire_bits, st.pictures, board().now_ns(),
                                             static_cast<uint64_t>(board().bus_ms() * 1e6),
                                             static_cast<uint64_t>(interrupts)});
        for (int p = 0; p < sim::Sh1107::kPages; p++)
            for (int c = 0; c < sim::Sh1107::kColumns; c++)
                run.ram.push_back(panel().ram(p, c));
        run.glass = panel().glass();
        return run;
    };
    const struct {
        const char *what;
        void (*set)(sim::Settings &);
    } variants[] = {
        {"bus at 100 kHz", [](sim::Settings &s) { s.i2c_hz = 100000; }},
        {"no bus time", [](sim::Settings &s) { s.i2c_hz = 0; }},
        {"SIGINT at 3 ms", [](sim::Settings &s) {
             s.sigint = sim::Settings::SigintAt::Ms;
             s.sigint_at = 3;
         }},
        {"SIGINT at call 40", [](sim::Settings &s) {
             s.sigint = sim::Settings::SigintAt::Call;
             s.sigint_at = 40;
         }},
        {"writes 20 to 22 refused", [](sim::Settings &s) {
             s.fail = sim::Settings::Fail::Nack;
             s.nack_first = 20;
             s.nack_last = 22;
         }},
    };
    for (const auto &v : variants) {
        sim::Settings s = test_settings();
        s.i2c_hz = 100000;
        v.set(s);
        const Run untraced = play(s, false), traced = play(s, true);
        EXPECT_EQ(untraced.events, traced.events) << v.what;
        EXPECT_TRUE(untraced.ram == traced.ram) << v.what;
        EXPECT_TRUE(untraced.glass == traced.glass) << v.what;
    }
}

// The SPI0 master and the module's straps.
class SimBoardSpiTest : public SimTest {
protected:
    // The library started and both masters open, the panel out of reset, D/C
    // low and CS low (GPIO 8 an output again after the SPI master took it).
    void wire(sim::Settings::Panel panel)
    {
        auto s = test_settings();
        s.panel = panel;
        reconfigure(s);
        ASSERT_EQ(sim::Board::instance().init(), 1);
        for (uint8_t pin : {8, 25, 27})
            sim::Board::instance().fsel(pin, 1);
        sim::Board::instance().write(27, 1);
        ASSERT_EQ(sim::Board::instance().i2c_begin(), 1);
        sim::Board::instance().i2c_set_address(0x3C);
        ASSERT_EQ(sim::Board::instance().spi_begin(), 1);
        sim::Board::instance().spi_chip_select(3);
        sim::Board::instance().fsel(8, 1);
        take_trace();
    }

    static void spi(std::initializer_list<uint8_t> bytes)
    {
        const std::vector<char> buf(bytes.begin(), bytes.end());
        sim::Board::instance().spi_writenb(buf.data(), static_cast<uint32_t>(buf.size()));
    }
};

TEST_F(SimBoardSpiTest, TheModuleAnswersOnlyTheBusItIsStrappedFor)
{
    for (const auto strap : {sim::Settings::Panel::I2c, sim::Settings::Panel::Spi}) {
        const bool on_spi = strap == sim::Settings::Panel::Spi;
        wire(strap);
        EXPECT_EQ(write({0x00, 0x81, 0x11}), on_spi ? 1 : 0);
        spi({0x81, 0x22});
        EXPECT_EQ(panel().registers().contrast, on_spi ? 0x22 : 0x11) << on_spi;
        sim::Board::instance().write(25, 1); // SA0 high on I2C
        sim::Board::instance().i2c_set_address(0x3D);
        EXPECT_EQ(write({0x00, 0xAF}), on_spi ? 1 : 0);
        EXPECT_EQ(panel().registers().display_on, !on_spi);
    }
}

// Bytes count while CS is low, each a command or data by D/C at that byte;
// the master's own chip select, where it still has GPIO 8, asserts CE0.
TEST_F(SimBoardSpiTest, OnSpiTheModuleTakesBytesWhileCsIsLowWithDcAtEachByte)
{
    wire(sim::Settings::Panel::Spi);
    sim::Board::instance().write(8, 1);
    spi({0xAF});
    EXPECT_FALSE(panel().registers().display_on) << "CS high: ignored";
    sim::Board::instance().write(8, 0);
    spi({0xB1, 0x03, 0x10});
    sim::Board::instance().write(25, 1);
    spi({0x01, 0x02});
    sim::Board::instance().spi_transfer(0x03);
    EXPECT_EQ(panel().ram(1, 3), 0x01);
    EXPECT_EQ(panel().ram(1, 4), 0x02);
    EXPECT_EQ(panel().ram(1, 5), 0x03);
    EXPECT_EQ(take_trace(), (Lines{"write 8 1", "spi-write af", "write 8 0", "spi-write b1 03 10", "write 25 1",
                                   "spi-write 01 02", "spi-transfer 03"}));

    sim::Board::instance().fsel(8, 4); // back to the master (ALT0: CE0)
    struct Case {
        uint8_t cs;
        bool taken;
    };
    uint8_t column = 6;
    for (const Case c : {Case{3, false}, Case{1, false}, Case{0, true}}) {
        sim::Board::instance().spi_chip_select(c.cs);
        spi({0x5A});
        EXPECT_EQ(panel().ram(1, column) == 0x5A, c.taken) << int(c.cs);
        column = static_cast<uint8_t>(column + (c.taken ? 1 : 0));
    }
    EXPECT_TRUE(board().gpio().level(8)) << "CE0 high again after the transfer";

    sim::Board::instance().spi_end(); // MOSI and SCLK are no longer the master's
    sim::Board::instance().fsel(8, 1);
    spi({0x77});
    EXPECT_NE(panel().ram(1, 7), 0x77);
}

TEST_F(SimBoardSpiTest, TheClockFollowsTheDividerAndEachByteTakesEightOfIt)
{
    wire(sim::Settings::Panel::Spi);
    EXPECT_EQ(board().spi().hz(), 3814u) << "divider 0 after reset: 65536";
    uint64_t before = board().now_ns();
    spi({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(board().now_ns() - before, 80ull * 1000000000u / 3814u);
    struct Case {
        uint32_t asked, hz;
    };
    for (const Case c : {Case{4000000, 4032258}, Case{8000000, 8333333}, Case{125000000, 125000000}, Case{3815, 3815}}) {
        sim::Board::instance().spi_set_speed(c.asked);
        EXPECT_EQ(board().spi().hz(), c.hz) << c.asked;
    }
    sim::Board::instance().spi_set_speed(8000000);
    before = board().now_ns();
    spi({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(board().now_ns() - before, 9600u);
    EXPECT_EQ(board().spi().stats().writes, 2u);
    EXPECT_EQ(board().spi().stats().bytes, 20u);
    EXPECT_EQ(board().spi().stats().ns, 80ull * 1000000000u / 3814u + 9600u);
    EXPECT_EXIT(sim::Board::instance().spi_set_speed(0), testing::ExitedWithCode(2), "bcm2835_spi_set_speed_hz\\(0\\)");
}
