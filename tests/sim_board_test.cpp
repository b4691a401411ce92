// The simulated board as hardware: refused writes, the panel's column after
// 127, the BSC clock, when a picture settles, and SIGINT at a chosen picture
// or moment.
#include "board.h"

#include <bcm2835.h>
#include <gtest/gtest.h>

#include <csignal>

#include "DEV_Config.h"
#include "sim_fixture.h"

using Lines = std::vector<std::string>;

namespace {

uint8_t write(std::initializer_list<uint8_t> bytes)
{
    const std::vector<char> buf(bytes.begin(), bytes.end());
    return bcm2835_i2c_write(buf.data(), static_cast<uint32_t>(buf.size()));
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
    EXPECT_EQ(write({0x00, 0x81, 0x11}), BCM2835_I2C_REASON_OK);
    EXPECT_EQ(write({0x00, 0x81, 0x22}), BCM2835_I2C_REASON_ERROR_NACK);
    EXPECT_EQ(write({0x00, 0xAF}), BCM2835_I2C_REASON_ERROR_NACK);
    EXPECT_EQ(panel().registers().contrast, 0x11);
    EXPECT_FALSE(panel().registers().display_on);
    EXPECT_EQ(write({0x00, 0xAF}), BCM2835_I2C_REASON_OK);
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
    bcm2835_i2c_set_baudrate(400000);
    EXPECT_EQ(board().i2c_hz(), 400641u);
    write({0x00, 0xAF});
    EXPECT_EQ(board().now_ns(), 290000u + 29ull * 1000000000u / 400641u);
    EXPECT_DOUBLE_EQ(board().bus_ms(), 0.29 + 29 * 1000.0 / 400641);
    struct Case {
        uint16_t divider;
        uint32_t hz;
    };
    for (const Case c : {Case{2500, 100000}, Case{625, 400641}, Case{2, 125000000}, Case{0, 7629}}) {
        bcm2835_i2c_setClockDivider(c.divider);
        EXPECT_EQ(board().i2c_hz(), c.hz) << c.divider;
    }
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 af ack", "i2c-baudrate 400000", "i2c-write 00 af ack",
                                   "i2c-divider 2500", "i2c-divider 625", "i2c-divider 2", "i2c-divider 0"}));

    s.i2c_hz = 0; // no bus time, whatever the program sets
    open(s);
    bcm2835_i2c_set_baudrate(400000);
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
    bcm2835_st_read();
    bcm2835_delay(1);
    EXPECT_EQ(pictures(), 0u) << "commands alone are no picture";
    write({0x40, 0xFF});
    bcm2835_st_read();
    bcm2835_st_read();
    EXPECT_EQ(pictures(), 1u);
    write({0x40, 0xFF});
    bcm2835_delayMicroseconds(10);
    EXPECT_EQ(pictures(), 2u);
    write({0x40, 0xFF});
    bcm2835_close();
    EXPECT_EQ(pictures(), 3u);
    bcm2835_close();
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
        bcm2835_delay(10);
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
    bcm2835_delay(10);
    bcm2835_delay(10);
    EXPECT_EQ(interrupts, 0);
    bcm2835_delay(10);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(board().now_ns(), 25000000u) << "the delay ends where the signal came";
    bcm2835_delay(10);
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
        bcm2835_i2c_setClockDivider(626);
        w({0x80, 0x10, 0xC0, 9});
        bcm2835_delay(2);
        DEV_Digital_Write(OLED_CS, 1);
        w({0x40, 9}); // nobody answers
        DEV_Digital_Write(OLED_CS, 0);
        DEV_Digital_Write(OLED_RST, 0);
        w({0x00, 0xAE}); // in reset
        DEV_Digital_Write(OLED_RST, 1);
        w({0x00, 0xAF, 0x21});
        bcm2835_i2c_end();
        w({0x40, 1}); // the bus is off
        bcm2835_i2c_begin();
        bcm2835_i2c_setSlaveAddress(0x3D);
        w({0x40, 2}); // at the other address
        bcm2835_i2c_setSlaveAddress(0x3C);
        for (uint8_t i = 0; i < 20; i++)
            w({0x40, static_cast<uint8_t>(0xF0 | i)});
        bcm2835_st_read();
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
