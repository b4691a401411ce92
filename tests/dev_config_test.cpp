/*
 * Runs the DEV_ functions on the simulated board and compares what they print, return and leave in
 * the board's trace with exact expected values. take_trace() hands over the lines gathered since
 * its last call, so a test calls it once to drop the set-up's lines and again after the step it is
 * about. Tests on DevConfigTest start the module themselves or use pins and delays without it,
 * while DevConfigOpenTest begins with the I2C bus open and the panel out of reset. A test that
 * needs another board changes a copy of test_settings() and passes it to reconfigure() before the
 * module starts.
 */
#include "DEV_Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "sim_fixture.h"

using Lines = std::vector<std::string>;

class DevConfigTest : public SimTest {};

TEST_F(DevConfigTest, StartUpWritesItsLinesAndOpensTheBusForThePanel)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(DEV_ModuleInit(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    // The whole trace is compared, so order counts: the three pins become outputs before two of
    // them are driven low, and the bus is opened before the panel's address 3c is set.
    EXPECT_EQ(take_trace(), (Lines{"init 1", "fsel 8 out", "fsel 27 out", "fsel 25 out", "write 25 0", "write 8 0",
                                   "i2c-begin 1", "i2c-addr 3c"}));
    EXPECT_EQ(DEV_Digital_Read(OLED_DC), 0);
    EXPECT_EQ(DEV_Digital_Read(OLED_CS), 0);
    // The trace has no pin-function line for pins 2 and 3 here, as they already had their bus
    // function, so their state is asked of the board directly.
    EXPECT_EQ(board().gpio().function(2), sim::PinFunction::Alternate);
    EXPECT_EQ(board().gpio().function(3), sim::PinFunction::Alternate);
}

TEST_F(DevConfigTest, FailedLibraryStartTouchesNoPin)
{
    auto s = test_settings();
    s.fail = sim::Settings::Fail::Init;
    reconfigure(s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DEV_ModuleInit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init failed  !!! \r\n");
    // A single line proves that start-up stopped at the library's refusal: an fsel or write line
    // after it would fail the comparison.
    EXPECT_EQ(take_trace(), (Lines{"init 0"}));
    DEV_ModuleExit(); // closed: must not touch the peripherals
    EXPECT_TRUE(take_trace().empty());
}

TEST_F(DevConfigTest, UnreachableI2cControllerFailsWithoutAddressingIt)
{
    // Here the library itself starts and the failure comes one step later, at i2c-begin, so there
    // are pins to give back, unlike after a failed library start.
    auto s = test_settings();
    s.fail = sim::Settings::Fail::I2cBegin;
    reconfigure(s);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_ModuleInit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "the I2C controller cannot be reached: run as root (sudo)\n");
    // The pins it took go back as the board was found; the panel is never
    // addressed.
    const Lines trace = take_trace();
    // The search skips the ordinary start-up lines. The ASSERT below it is needed because begin +
    // 1 would be out of range if the line were absent.
    const auto begin = std::find(trace.begin(), trace.end(), "i2c-begin 0");
    ASSERT_NE(begin, trace.end());
    // Pin 8 is the one pin restored, since start-up had made it an output; pins 2 and 3 were still
    // on ALT0 and leave no line. An i2c-addr line here would mean the panel's address was set on a
    // bus that never opened.
    EXPECT_EQ((Lines{begin + 1, trace.end()}), (Lines{"spi-end", "i2c-end", "pin-function 8 ALT0", "close"}));
    // The failed start has already closed the library, so a caller that still calls the exit
    // function adds nothing to the trace.
    DEV_ModuleExit();
    EXPECT_TRUE(take_trace().empty());
}

// The kernel's I2C and SPI drivers keep working after the program: the bus
// pins get back the functions they were found with, whatever those were.
TEST_F(DevConfigTest, ShutDownGivesTheBusPinsBackAsFoundAndKeepsTheOthers)
{
    // found is the function the bus pins have before start-up and must have again after exit.
    // start_changes holds just the pin-function lines of start-up, and exit_trace the complete
    // trace of the exit.
    struct Case {
        bool inputs_at_start;
        sim::PinFunction found;
        Lines start_changes, exit_trace;
    };
    // With the pins found on ALT0, start-up changes neither 2 nor 3, and exit restores pin 8
    // alone. With the pins found as inputs, 2 and 3 go to ALT0 at start, and exit returns 2, 3 and
    // 8 to IN.
    const Case cases[] = {
        {false, sim::PinFunction::Alt0, {}, {"spi-end", "i2c-end", "pin-function 8 ALT0", "close"}},
        {true, sim::PinFunction::Input, {"pin-function 2 ALT0", "pin-function 3 ALT0"},
         {"spi-end", "i2c-end", "pin-function 2 IN", "pin-function 3 IN", "pin-function 8 IN", "close"}},
    };
    for (const Case &c : cases) {
        auto s = test_settings();
        s.bus_pins_inputs = c.inputs_at_start;
        reconfigure(s);
        testing::internal::CaptureStdout();
        ASSERT_EQ(DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        const Lines start = take_trace();
        Lines changes;
        std::copy_if(start.begin(), start.end(), std::back_inserter(changes),
                     [](const std::string &l) { return l.starts_with("pin-function"); });
        EXPECT_EQ(changes, c.start_changes);
        // Reset is driven high so that the checks after exit can tell a pin that was left alone
        // from one set back to low or to an input.
        DEV_Digital_Write(OLED_RST, 1);
        take_trace();
        DEV_ModuleExit();
        EXPECT_EQ(take_trace(), c.exit_trace);
        for (int pin : sim::Board::kBusPins)
            EXPECT_EQ(board().gpio().function(pin), c.found) << pin;
        EXPECT_EQ(board().gpio().function(OLED_RST), sim::PinFunction::Output);
        EXPECT_EQ(board().gpio().function(OLED_DC), sim::PinFunction::Output);
        EXPECT_EQ(DEV_Digital_Read(OLED_RST), 1);
        DEV_ModuleExit(); // a second time: already closed
        // The one line comes from the read of OLED_RST just above; the second exit itself leaves
        // none.
        EXPECT_EQ(take_trace(), (Lines{"lev 27 1"}));
    }
}

// Mode 0 makes an input and the other values tried make outputs. A level of 2 is written as 1, so
// nonzero means high. No module start is needed for these calls.
TEST_F(DevConfigTest, PinModesAndLevels)
{
    DEV_GPIO_Mode(5, 0);
    DEV_GPIO_Mode(6, 1);
    DEV_GPIO_Mode(12, 2);
    DEV_GPIO_Mode(13, 0x100); // handed on whole: still an output
    DEV_Digital_Write(6, 2);
    EXPECT_EQ(take_trace(), (Lines{"fsel 5 in", "fsel 6 out", "fsel 12 out", "fsel 13 out", "write 6 1"}));
    EXPECT_EQ(DEV_Digital_Read(6), 1);
    DEV_Digital_Write(6, 0);
    EXPECT_EQ(DEV_Digital_Read(6), 0);
}

TEST_F(DevConfigTest, I2cWritePutsTheControlByteFirst)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(DEV_ModuleInit(), 0);
    testing::internal::GetCapturedStdout();
    DEV_Digital_Write(OLED_RST, 1); // out of reset, so the panel acknowledges
    take_trace();
    // The value is the first argument and the control byte the second, the reverse of their order
    // on the wire: (0xAF, 0x00) is sent as 00 af.
    I2C_Write_Byte(0xAF, 0x00);
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 af ack"}));
    EXPECT_TRUE(panel().registers().display_on);
    I2C_Write_Byte(0x5A, 0x00); // no such command: the trace says so after the write
    // The panel acknowledges even a command it does not know, so an ack tells that the byte
    // arrived and not that it had an effect.
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 5a ack", "sh1107-unknown 5a"}));
}

TEST_F(DevConfigTest, DelayAdvancesTheVirtualClock)
{
    const uint64_t before = board().now_ns();
    DEV_Delay_ms(250);
    EXPECT_EQ(take_trace(), (Lines{"delay 250"}));
    // 250 ms are 250 * 1,000,000 = 250,000,000 ns. The virtual clock moves by exactly that much,
    // so no tolerance is needed.
    EXPECT_EQ(board().now_ns() - before, 250000000u);
}

TEST_F(DevConfigTest, SpiWriteEchoesTheTextUpToAZeroByte)
{
    auto settings = test_settings();
    settings.panel = sim::Settings::Panel::Spi;
    reconfigure(settings);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DEV_ModuleInit_SPI(), 0);
    testing::internal::GetCapturedStdout();
    struct Case {
        std::vector<uint8_t> data;
        std::string echo;
    };
    // The second case separates text from data: the echo ends at the zero after "ab", yet the log
    // must hold four bytes. The empty case still prints its prefix.
    for (const Case &c : {Case{{'a', 'b', 'c', 'd'}, "data is abcd"}, Case{{'a', 'b', 0, 'd'}, "data is ab"},
                          Case{{}, "data is "}}) {
        // The write gets a copy, so c.data remains the reference for the log whatever the call
        // does to its buffer.
        std::vector<uint8_t> data = c.data;
        testing::internal::CaptureStdout();
        DEV_SPI_Write_nByte(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.echo);
        // For the empty case the last entry must itself be empty, so a transfer of no bytes is
        // logged too; otherwise back() would still be the four bytes of the case before.
        EXPECT_EQ(board().spi_log().back(), c.data);
    }
    DEV_SPI_WriteByte(0x5A);
    EXPECT_EQ(board().spi_log().back(), std::vector<uint8_t>{0x5A});
    DEV_ModuleExit();
}

// Fixture for tests that need a panel that answers: the I2C bus is open, reset is high and the
// trace is empty when the test body begins.
class DevConfigOpenTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        open();
    }
    // Kept apart from SetUp so that a test can start the module a second time. A failed ASSERT
    // here leaves open() alone; during SetUp it also keeps the test body from running, but in a
    // test body the lines after the call go on.
    void open()
    {
        testing::internal::CaptureStdout();
        ASSERT_EQ(DEV_ModuleInit(), 0);
        testing::internal::GetCapturedStdout();
        DEV_Digital_Write(OLED_RST, 1); // out of reset, so the panel acknowledges
        take_trace();
    }
};

TEST_F(DevConfigOpenTest, MultiByteWriteIsOneTransactionAndItsBitTimesAreCounted)
{
    const uint8_t bytes[] = {0x00, 0xAF, 0xA7};
    EXPECT_EQ(DEV_I2C_Write_nByte(bytes, 3), 0);
    // One trace line for three bytes shows a single transaction: the control byte 00 is sent once
    // and both commands, af and a7, follow it.
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 af a7 ack"}));
    EXPECT_TRUE(panel().registers().display_on);
    EXPECT_TRUE(panel().registers().reverse);
    // One bit time for the start, nine for each byte with its acknowledge, and one for the stop.
    // The address byte counts as well, so three bytes cost 1 + 9 * 4 + 1 = 38.
    EXPECT_EQ(DEV_I2C_Bit_Times(), 1u + 9 * 4 + 1);
    I2C_Write_Byte(0xA6, 0x00);
    // The count adds up over writes: this one sends address, control and command, 1 + 9 * 3 + 1 =
    // 29, for 67 in total.
    EXPECT_EQ(DEV_I2C_Bit_Times(), 38u + 29u);
    EXPECT_EQ(DEV_I2C_Bit_Times(), board().stats().wire_bits);
    open(); // counted from start-up
    EXPECT_EQ(DEV_I2C_Bit_Times(), 0u);
}

TEST_F(DevConfigOpenTest, APanelThatDoesNotAnswerIsSaidOnceEachStartUp)
{
    DEV_Digital_Write(OLED_RST, 0); // held in reset: it does not take part
    const uint8_t bytes[] = {0x00, 0xAF};
    testing::internal::CaptureStderr();
    I2C_Write_Byte(0xAF, 0x00);
    // The first failed write, through I2C_Write_Byte, has already used up the message. These two
    // still return 1 and still go out on the bus, as the three nack lines show.
    EXPECT_EQ(DEV_I2C_Write_nByte(bytes, 2), 1);
    EXPECT_EQ(DEV_I2C_Write_nByte(bytes, 2), 1);
    const std::string line = "the panel does not answer at 0x3C: check its wiring and its I2C setting\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_EQ(take_trace(), (Lines{"write 27 0", "i2c-write 00 af nack", "i2c-write 00 af nack", "i2c-write 00 af nack"}));
    DEV_ModuleExit();
    // A new start-up makes the message due again, so the same line is expected once more.
    open();
    DEV_Digital_Write(OLED_RST, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_I2C_Write_nByte(bytes, 2), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

TEST_F(DevConfigOpenTest, MicrosecondClockAndDelay)
{
    const uint64_t t0 = DEV_Time_us();
    const uint64_t t1 = DEV_Time_us();
    EXPECT_EQ(t1 - t0, 1u) << "in virtual time a look at the clock takes a microsecond";
    DEV_Delay_us(250);
    // The delay's 250 us plus 1 us for the look at the clock that ends the measurement.
    EXPECT_EQ(DEV_Time_us() - t1, 251u);
    DEV_Delay_ms(2);
    // Counted from t1: 250 + 1 for the look before, then 2000 + 1, which makes 2252.
    EXPECT_EQ(DEV_Time_us() - t1, 2252u);
    EXPECT_EQ(take_trace(), (Lines{"st-read", "st-read", "delay-us 250", "st-read", "delay 2", "st-read"}));
}

TEST_F(DevConfigOpenTest, AStopRequestCutsMicrosecondDelaysToo)
{
    // The stop request is made in a child process, so it does not stay in force for the tests that
    // run after this one. The child exits with 0 only if neither delay moved the clock or left a
    // trace line.
    EXPECT_EXIT(
        {
            DEV_Request_Stop();
            const uint64_t before = board().now_ns();
            DEV_Delay_us(500000);
            DEV_Delay_ms(500);
            std::exit(board().now_ns() == before && take_trace().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DevConfigOpenTest, BusClockAsSetAndRatesThisBoardCannotReach)
{
    EXPECT_EQ(board().i2c_hz(), 100000u);
    EXPECT_EQ(DEV_I2C_Set_Baudrate(400000), 0);
    // 250 MHz / 400 kHz is 625, and the divider used is the even number below it, 624, so the bus
    // runs slightly faster than asked.
    EXPECT_EQ(take_trace(), (Lines{"i2c-baudrate 400000", "i2c-divider 624"}));
    EXPECT_EQ(board().i2c_hz(), 400641u) << "250 MHz over the divider 624";
    EXPECT_EQ(DEV_I2C_Speed(), 400641u);
    struct Case {
        uint32_t hz;
        uint8_t result;
        unsigned divider;
    };
    // The limits and their neighbours: 250 MHz / 3815 is about 65530.8, giving 65530, and 250 MHz
    // / 125 MHz is 2. One hertz beyond either end is refused, and so is 0. The accepted rates come
    // first, which the check after the loop relies on.
    for (const Case c : {Case{3815, 0, 65530}, Case{125000000, 0, 2}, Case{3814, 1, 0}, Case{125000001, 1, 0},
                         Case{0, 1, 0}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DEV_I2C_Set_Baudrate(c.hz), c.result) << c.hz;
        const std::string err = testing::internal::GetCapturedStderr();
        const Lines trace = take_trace();
        if (c.result == 0) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(trace, (Lines{"i2c-baudrate " + std::to_string(c.hz), "i2c-divider " + std::to_string(c.divider)}));
        } else {
            EXPECT_EQ(err, "the I2C clock cannot be set to " + std::to_string(c.hz) +
                               " Hz: the BSC divider reaches 3815 Hz to 125000000 Hz only\n");
            EXPECT_TRUE(trace.empty()) << "the library is not asked";
        }
    }
    // This is the last accepted rate: the three refused ones after it left the clock as it was.
    EXPECT_EQ(board().i2c_hz(), 125000000u);
}

// The masters run from the core clock of the Pi they are on; the board
// divides that, so the rates asked for hold on every model, and the trace
// shows the divider it chose.
TEST_F(DevConfigTest, TheBusClocksHoldOnEveryPiModel)
{
    struct Case {
        const char *pi;
        unsigned i2c_divider, spi_divider;
    };
    // The I2C dividers fit core clocks of 250, 400 and 500 MHz: 400 MHz / 400 kHz is 1000. For SPI
    // at 8 MHz, 250 MHz gives 31.25 and so the even divider 30, and 500 MHz gives 62.5 and so 62.
    const Case cases[] = {{"1", 624, 30}, {"2", 624, 30}, {"zero", 1000, 50}, {"zero2", 1000, 50},
                          {"3", 1000, 50}, {"4", 1250, 62}};
    for (const Case &c : cases) {
        auto s = test_settings();
        s.pi = c.pi;
        // The model and its core clock are separate settings, so both are set; the expected
        // dividers follow from the clock.
        s.core_hz = sim::core_clock_of(c.pi);
        for (bool spi : {false, true}) {
            s.panel = spi ? sim::Settings::Panel::Spi : sim::Settings::Panel::I2c;
            reconfigure(s);
            testing::internal::CaptureStdout();
            ASSERT_EQ(spi ? DEV_ModuleInit_SPI() : DEV_ModuleInit(), 0) << c.pi;
            testing::internal::GetCapturedStdout();
            take_trace();
            if (!spi) {
                ASSERT_EQ(DEV_I2C_Set_Baudrate(400000), 0) << c.pi;
                EXPECT_EQ(take_trace(), (Lines{"i2c-baudrate 400000", "i2c-divider " + std::to_string(c.i2c_divider)}));
                EXPECT_NEAR(DEV_I2C_Speed(), 400000.0, 4000.0) << c.pi;
                EXPECT_EQ(DEV_I2C_Speed(), board().i2c_hz()) << "the rate the bus runs at";
            } else {
                ASSERT_EQ(DEV_SPI_Set_Speed(8000000), 0) << c.pi;
                EXPECT_EQ(take_trace(), (Lines{"spi-speed 8000000", "spi-divider " + std::to_string(c.spi_divider)}));
                // SPI gets a wider margin than I2C because its dividers are small and rounding
                // weighs more: 250 MHz / 30 is about 8.33 MHz, some 4 percent above the rate asked
                // for.
                EXPECT_NEAR(DEV_SPI_Speed(), 8000000.0, 400000.0) << c.pi;
                EXPECT_LE(DEV_SPI_Speed(), 8400000u) << c.pi;
                EXPECT_EQ(DEV_SPI_Speed(), board().spi().hz());
            }
            // Closed before the next round, which reconfigures the board for the other bus or
            // another model.
            DEV_ModuleExit();
        }
    }
}
