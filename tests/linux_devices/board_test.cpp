// The device layer on the Linux board, against the fake kernel devices.
#include "DEV_Config.h"
#include "OLED_Ostrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/time.h>
#include <thread>

#include "fake_test.h"
#include "linux_gpio.h"
#include "ram_image.h"
#include "sh1107.h"

// The device layer picks its board at its first call: this one.
static const int kLinuxBoard = setenv("OSTREL_BOARD", "linux", 1);

using fakes::GpioWrite;
using Writes = std::vector<GpioWrite>;

// The delays are timed from outside with the steady clock. Lower bounds are exact because a delay
// may run long but not short, while the one tight upper bound is on the layer's own time
// difference.
TEST(LinuxBoardDelay, SleepsOnTheClockAndASignalCutsItShort)
{
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    DEV_Delay_ms(3);
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(3));
    // The layer's own clock is the monotonic one, in whole microseconds.
    start = clock::now();
    // Both readings of the layer's clock lie between the two of the steady clock, so their
    // difference cannot exceed the time around them by more than rounding.
    const uint64_t before_us = DEV_Time_us();
    DEV_Delay_us(1500);
    const uint64_t after_us = DEV_Time_us();
    const auto around = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
    EXPECT_GE(after_us - before_us, 1500u);
    // The 1 covers truncation to whole microseconds: readings at 10.9 and 1512.0 become 10 and
    // 1512, a difference of 1502, though only 1501.1 passed and the outer time may truncate to
    // 1501.
    EXPECT_LE(after_us - before_us, static_cast<uint64_t>(around) + 1);

    // The handler does nothing but has to exist: the default action of SIGALRM ends the process,
    // and an ignored signal would not interrupt a sleep.
    struct sigaction quiet = {}, old = {};
    quiet.sa_handler = [](int) {};
    sigaction(SIGALRM, &quiet, &old); // no SA_RESTART: the sleep sees EINTR
    // The first pair is the repeat interval, zero for a single shot, and the second the time to
    // the first expiry: 5000 microseconds, so the alarm comes 5 ms into the delay.
    itimerval soon = {{0, 0}, {0, 5000}};
    setitimer(ITIMER_REAL, &soon, nullptr);
    start = clock::now();
    DEV_Delay_ms(600000);
    // Ten minutes asked for; back long before: the signal ended the delay.
    EXPECT_LT(clock::now() - start, std::chrono::seconds(60));
    sigaction(SIGALRM, &old, nullptr);
}

// Starts the device layer against the fake kernel devices with I2C, SPI and sysfs GPIO all pointed
// at them. A test that needs another device or state changes it in its body before calling init,
// since start-up is what picks them up.
class LinuxBoardTest : public FakeDevicesTest {
protected:
    void SetUp() override
    {
        FakeDevicesTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so it has to be asked about
        // here before going on.
        if (IsSkipped())
            return;
        setenv("OSTREL_I2C_DEVICE", fakes::kI2cDevice, 1);
        setenv("OSTREL_GPIO_CHIP", "sysfs", 1);
        setenv("OSTREL_SPI_DEVICE", fakes::kSpiDevice, 1);
        // The fake's state is changed under its lock. This target acknowledges address 0x3C alone,
        // so a message to another address counts as unanswered.
        fake().locked([](fakes::State &s) {
            s.i2c_target = [](uint8_t address, bool, std::span<uint8_t>) { return address == 0x3C; };
        });
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed assertion too, so the lines are given back even
        // when a test stops half way. After a failed start-up or an earlier exit there is nothing
        // left to do.
        DEV_ModuleExit();
        unsetenv("OSTREL_LINUX_ANY_BOARD");
    }

    // DEV_ModuleInit (or _SPI), with what it wrote on standard output and error.
    uint8_t init(std::string &out, std::string &err, bool spi = false)
    {
        // GoogleTest allows one capture of a stream at a time. Both are ended before init returns,
        // so a test may start its own capture afterwards but must not hold one across this call.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const uint8_t result = spi ? DEV_ModuleInit_SPI() : DEV_ModuleInit();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return result;
    }

    // Takes line numbers as sysfs counts them, with the chip's base already added. The assertion
    // on count comes first because at() throws for a line that was not exported.
    void expect_outputs_low(std::initializer_list<int> lines)
    {
        const auto exported = fake().snapshot().exported;
        for (int line : lines) {
            ASSERT_TRUE(exported.count(line)) << line;
            EXPECT_TRUE(exported.at(line).output) << line;
            EXPECT_FALSE(exported.at(line).level) << line;
        }
    }
};

TEST_F(LinuxBoardTest, StartUpTakesTheLinesAndTheBusAndShutDownGivesThemBack)
{
    std::string out, err;
    ASSERT_EQ(init(out, err), 0);
    EXPECT_EQ(out, "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(fake().snapshot().gpio_writes,
              (Writes{{"/export", "8"}, {"/gpio8/direction", "out"}, {"/export", "27"}, {"/gpio27/direction", "out"},
                      {"/export", "25"}, {"/gpio25/direction", "out"}, {"/gpio25/value", "0"}, {"/gpio8/value", "0"}}));
    expect_outputs_low({8, 25, 27});

    DEV_Digital_Write(OLED_RST, 1);
    EXPECT_EQ(DEV_Digital_Read(OLED_RST), 1);
    // The value is the first argument and the control byte the second, but on the wire the control
    // byte goes first: 0xAF, 0x00 is sent as 0x00, 0xAF.
    I2C_Write_Byte(0xAF, 0x00);
    EXPECT_EQ(fake().snapshot().i2c_messages, (std::vector<fakes::I2cMessage>{{false, 0x3C, {0x00, 0xAF}, true}}));

    // Emptied here so that the front of the list below is the first write of the shutdown, not the
    // first export of the start-up.
    fake().locked([](fakes::State &s) { s.gpio_writes.clear(); });
    DEV_ModuleExit();
    const auto after = fake().snapshot();
    // The chip select, among the SPI0 pins, goes back to an input; then every
    // line is given back.
    EXPECT_EQ(after.gpio_writes.front(), (GpioWrite{"/gpio8/direction", "in"}));
    EXPECT_TRUE(after.exported.empty());
}

TEST_F(LinuxBoardTest, LinesAreCountedFromTheBaseOfTheSocsChip)
{
    fake().locked([](fakes::State &s) { s.gpio_base = 512; });
    std::string out, err;
    ASSERT_EQ(init(out, err), 0);
    expect_outputs_low({520, 537, 539});
}

// The board drives a Pi's header; elsewhere a bus and lines of those numbers
// are someone else's, and nothing is opened unless the user says so.
TEST_F(LinuxBoardTest, OnlyARaspberryPiIsDrivenUnlessTheUserSaysOtherwise)
{
    using namespace std::string_literals;
    // The device tree's compatible property is a list of strings, each ended by a NUL. The s
    // suffix on the literals keeps those embedded NULs, where a plain C string would end at the
    // first one.
    struct Case {
        std::optional<std::string> compatible;
        bool any_board;
        std::string refusal; // "": started
    };
    const std::string advice = ", so GPIO 8, 25 and 27 and the I2C bus are left alone; to drive another board, name its "
                               "devices (OSTREL_I2C_DEVICE, OSTREL_GPIO_CHIP) and set OSTREL_LINUX_ANY_BOARD=1 "
                               "(boards/linux/README.md)";
    // What counts is a raspberrypi entry, not the processor: brcm,bcm2711 is accepted after a
    // raspberrypi entry and refused alone. A refusal quotes the first entry of the list.
    const Case cases[] = {
        {"raspberrypi,model-b\0brcm,bcm2835\0"s, false, ""},
        {"raspberrypi,4-compute-module\0brcm,bcm2711\0"s, false, ""},
        {"raspberrypi,5-model-b\0brcm,bcm2712\0"s, false, ""},
        {std::nullopt, false, "this machine has no device tree"},
        {"pine64,rockpro64\0rockchip,rk3399\0"s, false, "this machine is a pine64,rockpro64 (its device tree says)"},
        {"brcm,bcm2711\0"s, false, "this machine is a brcm,bcm2711 (its device tree says)"},
        {std::nullopt, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.compatible ? c.compatible->c_str() : "no device tree")
                                        << (c.any_board ? ", OSTREL_LINUX_ANY_BOARD=1" : ""));
        // The cases share one fake, so it is reset for each; the check of the opened files below
        // relies on seeing this start-up only.
        fake().reset();
        fake().locked([&](fakes::State &s) {
            s.compatible = c.compatible;
            s.i2c_target = [](uint8_t, bool, std::span<uint8_t>) { return true; };
        });
        if (c.any_board)
            setenv("OSTREL_LINUX_ANY_BOARD", "1", 1);
        std::string out, err;
        const uint8_t result = init(out, err);
        // The snapshot is taken before the exit, which gives the lines back and would leave the
        // exported set empty.
        const auto state = fake().snapshot();
        DEV_ModuleExit();
        // Cleared before the checks and the continue, so that the permission of one case does not
        // carry over to the next.
        unsetenv("OSTREL_LINUX_ANY_BOARD");
        if (c.refusal.empty()) {
            EXPECT_EQ(result, 0) << err;
            EXPECT_FALSE(state.exported.empty());
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "bcm2835 init failed  !!! \r\n");
        EXPECT_EQ(err, "linux board: not a Raspberry Pi: " + c.refusal + advice + "\n");
        // Only the device tree was read: no bus, no GPIO file.
        EXPECT_EQ(state.opened, c.compatible ? std::vector<std::string>{"/firmware/devicetree/base/compatible"}
                                             : std::vector<std::string>{});
    }
}

TEST_F(LinuxBoardTest, SysfsLinesAreThoseOfTheChipLabelledAsTheHeaders)
{
    // The label is the one a Pi 5 gives its header's chip, and the lines are still counted from
    // that chip's base.
    fake().locked([](fakes::State &s) {
        s.gpio_base = 512;
        s.gpio_label = "pinctrl-rp1";
    });
    std::string out, err;
    ASSERT_EQ(init(out, err), 0) << err;
    expect_outputs_low({520, 537, 539});
    // The lines are given back while the fake still has the chip they were taken from; the second
    // start-up then begins from nothing.
    DEV_ModuleExit();

    // One chip, not the header's: its lines are not ours to drive.
    fake().locked([](fakes::State &s) {
        // sysfs names a chip's directory after its base, hence gpiochip0 in the message for a base
        // of 0. The writes of the first start-up are cleared so that the last check covers the
        // refused one only.
        s.gpio_base = 0;
        s.gpio_label = "gpio-mockup-A";
        s.gpio_writes.clear();
    });
    EXPECT_EQ(init(out, err), 1);
    EXPECT_EQ(err, "linux board: no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or "
                   "pinctrl-rp1) among /sys/class/gpio/gpiochip0 (gpio-mockup-A): name the chip with OSTREL_GPIO_CHIP\n");
    EXPECT_TRUE(fake().snapshot().gpio_writes.empty());
}

// Calls the search directly on the base fixture, without starting the device layer, so no module
// has to be shut down between cases.
TEST_F(FakeDevicesTest, TheHeadersCharacterDeviceIsFoundByItsLabelNotByItsNumber)
{
    struct Case {
        // Maps the number in the device's name to the chip's label; refused holds the numbers
        // whose open fails for lack of permission.
        std::map<int, std::string> chips;
        std::set<int> refused;
        std::string found; // below kGpioChipDir; "": none
        std::string error;
    };
    const std::string dir = fakes::kGpioChipDir;
    const Case cases[] = {
        // A Pi 5 on an older kernel: the header's chip is not the first.
        {{{0, "gpio-brcmstb@107d508500"}, {1, "gpio-brcmstb@107d517c00"}, {4, "pinctrl-rp1"}}, {}, "/gpiochip4", ""},
        {{{0, "pinctrl-bcm2835"}, {1, "raspberrypi-exp-gpio"}}, {}, "/gpiochip0", ""},
        {{{0, "raspberrypi-exp-gpio"}, {1, "pinctrl-bcm2711"}}, {}, "/gpiochip1", ""},
        {{{0, "INT34C5:00"}, {1, "ftdi-cbus"}},
         {},
         "",
         "no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1) among " + dir +
             "/gpiochip0 (INT34C5:00), " + dir + "/gpiochip1 (ftdi-cbus): name the chip with OSTREL_GPIO_CHIP"},
        {{},
         {},
         "",
         "no GPIO chip of the 40-pin header (labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1) in " + dir +
             ": name the chip with OSTREL_GPIO_CHIP"},
        // Not in the gpio group: the chips cannot be opened to ask.
        {{{0, "pinctrl-bcm2711"}},
         {0},
         "",
         dir + "/gpiochip0: Permission denied: add yourself to the gpio group (sudo adduser $USER gpio) and log in again"},
    };
    for (const Case &c : cases) {
        // One of the two is empty in every case, so the trace shows either the device expected or
        // the error expected.
        SCOPED_TRACE(c.found + c.error);
        fake().locked([&](fakes::State &s) {
            s.gpiochips = c.chips;
            s.gpiochips_refused = c.refused;
        });
        std::string error;
        // An empty path means failure, with the reason in error; on success error is left empty. A
        // chip that may not be opened gives the permission message, not the one about a missing
        // chip, because its label is unknown.
        const std::string path = linux_board::find_header_chip(dir, error);
        EXPECT_EQ(path, c.found.empty() ? "" : dir + c.found);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(LinuxBoardTest, MissingBusSaysHowToEnableItAndTouchesNoPin)
{
    // Replaces the device set by SetUp. The bus is opened before any line is exported, which is
    // why a missing bus leaves the list of GPIO writes empty.
    setenv("OSTREL_I2C_DEVICE", "/nonexistent/i2c-1", 1);
    std::string out, err;
    EXPECT_EQ(init(out, err), 1);
    EXPECT_EQ(out, "bcm2835 init failed  !!! \r\n");
    EXPECT_EQ(err, "linux board: /nonexistent/i2c-1: No such file or directory: enable I2C (sudo raspi-config, "
                   "Interface Options, I2C; or dtparam=i2c_arm=on in config.txt) and reboot\n");
    EXPECT_TRUE(fake().snapshot().gpio_writes.empty());
}

TEST_F(LinuxBoardTest, MissingGpioDeviceIsOneLine)
{
    setenv("OSTREL_GPIO_CHIP", "/nonexistent/gpiochip9", 1);
    std::string out, err;
    EXPECT_EQ(init(out, err), 1);
    EXPECT_EQ(out, "bcm2835 init failed  !!! \r\n");
    // rfind with position 0 tests for a prefix. The rest of the line is left open, and the count
    // below makes sure there is just one line.
    EXPECT_EQ(err.rfind("linux board: /nonexistent/gpiochip9: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LinuxBoardTest, APanelThatDoesNotAnswerIsReportedOnce)
{
    // With no target nothing acknowledges, yet start-up succeeds: it does not depend on the panel
    // answering.
    fake().locked([](fakes::State &s) { s.i2c_target = nullptr; });
    std::string out, err;
    ASSERT_EQ(init(out, err), 0);
    testing::internal::CaptureStderr();
    I2C_Write_Byte(0xAF, 0x00);
    I2C_Write_Byte(0xAE, 0x00);
    const uint8_t page[] = {0x00, 0xB0};
    // The multi-byte write returns 1 for a failure. It prints nothing more, because the first byte
    // write has already reported the silent panel.
    EXPECT_EQ(DEV_I2C_Write_nByte(page, 2), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the panel does not answer at 0x3C: check its wiring and its I2C setting\n");
    // Only the report is held back after the first failure: all three writes still go to the bus.
    EXPECT_EQ(fake().snapshot().i2c_messages.size(), 3u);
}

TEST_F(LinuxBoardTest, AMultiByteWriteIsOneMessage)
{
    std::string out, err;
    ASSERT_EQ(init(out, err), 0);
    const std::vector<uint8_t> run = {0x80, 0xB3, 0x40, 0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(DEV_I2C_Write_nByte(run.data(), static_cast<uint32_t>(run.size())), 0);
    // The control bytes 0x80 and 0x40 stay inside the run: the board sends the bytes as given, in
    // one message, and does not split at them.
    EXPECT_EQ(fake().snapshot().i2c_messages, (std::vector<fakes::I2cMessage>{{false, 0x3C, run, true}}));
    // One start bit, nine bit times for the address and for each of the eight bytes (eight bits
    // and the acknowledge), and one stop bit: 1 + 9 * 9 + 1 = 83.
    EXPECT_EQ(DEV_I2C_Bit_Times(), 1 + 9 * (1 + run.size()) + 1);
}

// The kernel owns the bus clock: the board can only say whether it already
// is the rate asked for, and otherwise what to change.
TEST_F(LinuxBoardTest, TheBusClockIsTheKernels)
{
    std::string out, err;
    ASSERT_EQ(init(out, err), 0);
    testing::internal::CaptureStderr();
    // The fake gives no clock rate yet, so the rate cannot be confirmed and the message leaves out
    // what the bus runs at.
    EXPECT_EQ(DEV_I2C_Set_Baudrate(400000), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the I2C clock cannot be set to 400000 Hz: the kernel sets it: put dtparam=i2c_arm_baudrate=400000 "
              "in config.txt and reboot\n");

    fake().locked([](fakes::State &s) { s.i2c_clock_hz = 400000; });
    testing::internal::CaptureStderr();
    // Asking for the rate already in force succeeds and prints nothing: the text captured over
    // both calls holds the message for 100000 Hz alone.
    EXPECT_EQ(DEV_I2C_Set_Baudrate(400000), 0);
    EXPECT_EQ(DEV_I2C_Set_Baudrate(100000), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the I2C clock cannot be set to 100000 Hz: the kernel sets it (i2c-1 runs at 400000 Hz): put "
              "dtparam=i2c_arm_baudrate=100000 in config.txt and reboot\n");
}

TEST_F(LinuxBoardTest, SpiWritesGoThroughSpidev)
{
    std::string out, err;
    ASSERT_EQ(init(out, err, true), 0);
    // Cleared so that transfers 0 and 1 below are the two writes of this test.
    fake().locked([](fakes::State &s) { s.spi_transfers.clear(); });
    DEV_SPI_WriteByte(0x5A);
    uint8_t data[] = {'a', 'b', 'c'};
    // The multi-byte write also prints its bytes to standard output, so that text is captured and
    // checked along with the transfer.
    testing::internal::CaptureStdout();
    DEV_SPI_Write_nByte(data, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "data is abc");
    const auto transfers = fake().snapshot().spi_transfers;
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].sent, (std::vector<uint8_t>{0x5A}));
    EXPECT_EQ(transfers[1].sent, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(transfers[1].record.speed_hz, static_cast<uint32_t>(DEV_SPI_DEFAULT_HZ));
    // The caller's bytes are left as they were.
    EXPECT_EQ(data[0], 'a');
}

// The panel on SPI: spidev instead of i2c-dev, GPIO for D/C and RST only;
// spidev's own chip select (CE0) frames each transfer.
TEST_F(LinuxBoardTest, SpiStartUpOpensSpidevAndLeavesTheChipSelectToIt)
{
    setenv("OSTREL_I2C_DEVICE", "/nonexistent/i2c-1", 1); // not needed on SPI
    // Notes the level of D/C at the moment of each transfer; a snapshot taken afterwards would
    // show only the last level.
    std::vector<bool> dc_at_transfer;
    fake().locked([&](fakes::State &s) {
        s.on_spi_transfer = [&](const fakes::State &now, const fakes::SpiTransfer &) {
            dc_at_transfer.push_back(now.exported.count(25) && now.exported.at(25).level);
        };
    });
    std::string out, err;
    ASSERT_EQ(init(out, err, true), 0);
    EXPECT_EQ(out, "bcm2835 init success !!! \r\nUSE_SPI\r\n");
    EXPECT_EQ(err, "");
    auto state = fake().snapshot();
    EXPECT_EQ(state.exported.count(8), 0u) << "GPIO 8 is spidev's chip select";
    expect_outputs_low({25, 27});
    // None of these bits set means SPI mode 0, most significant bit first, with spidev driving a
    // chip select that is active low.
    EXPECT_EQ(state.spi_mode & (SPI_NO_CS | SPI_CS_HIGH | SPI_CPOL | SPI_CPHA | SPI_LSB_FIRST), 0);
    EXPECT_EQ(state.spi_speed, 4000000u);

    const uint8_t commands[] = {0xB0, 0x00, 0x10}, data[] = {0x12, 0x34};
    // The last argument is the level of D/C: 0 for commands, 1 for data. The speed is changed
    // between the two writes so that each transfer shows the clock it was sent with, 4 MHz and
    // then 8 MHz.
    DEV_SPI_Write_DC(commands, 3, 0);
    EXPECT_EQ(DEV_SPI_Speed(), 4000000u);
    EXPECT_EQ(DEV_SPI_Set_Speed(8000000), 0);
    EXPECT_EQ(DEV_SPI_Speed(), 8000000u) << "the kernel's driver picks the controller's divider";
    DEV_SPI_Write_DC(data, 2, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_SPI_Set_Speed(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the SPI clock cannot be set to 0 Hz: spidev takes no clock of 0 Hz\n");
    // A snapshot is a copy, so it has to be taken again to see the transfers made since the first
    // one.
    state = fake().snapshot();
    ASSERT_EQ(state.spi_transfers.size(), 2u);
    EXPECT_EQ(state.spi_transfers[0].sent, (std::vector<uint8_t>{0xB0, 0x00, 0x10}));
    EXPECT_EQ(state.spi_transfers[0].record.speed_hz, 4000000u);
    EXPECT_EQ(state.spi_transfers[1].sent, (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(state.spi_transfers[1].record.speed_hz, 8000000u);
    EXPECT_EQ(dc_at_transfer, (std::vector<bool>{false, true}));
    EXPECT_TRUE(state.i2c_messages.empty());
    // The hook refers to a vector local to this test, which is gone by the time TearDown shuts the
    // module down.
    fake().locked([](fakes::State &s) { s.on_spi_transfer = nullptr; });
}

TEST_F(LinuxBoardTest, MissingSpiDeviceSaysHowToEnableItAndTouchesNoPin)
{
    setenv("OSTREL_SPI_DEVICE", "/nonexistent/spidev0.0", 1);
    std::string out, err;
    EXPECT_EQ(init(out, err, true), 1);
    EXPECT_EQ(out, "bcm2835 init failed  !!! \r\n");
    EXPECT_EQ(err, "linux board: /nonexistent/spidev0.0: No such file or directory: enable SPI (sudo raspi-config, "
                   "Interface Options, SPI; or dtparam=spi=on in config.txt) and reboot\n");
    EXPECT_TRUE(fake().snapshot().gpio_writes.empty());
}

// The driver's burst and delta through spidev and sysfs GPIO reach a
// controller model as they reach the simulated board's.
TEST_F(LinuxBoardTest, BurstAndDeltaOverSpidevFillTheControllersRam)
{
    sim::Sh1107 chip;
    std::map<int, bool> level;
    fake().locked([&](fakes::State &s) {
        s.on_gpio_change = [&](int line, const fakes::GpioLine &l) {
            level[line] = l.output && l.level;
            chip.set_reset(!level[27]);
        };
        // Every byte of a transfer is handed over with the level D/C has at that moment, which
        // decides whether the model takes it as command or data.
        s.on_spi_transfer = [&](const fakes::State &, const fakes::SpiTransfer &t) {
            for (uint8_t b : t.sent)
                chip.serial_byte(b, level[25]);
        };
    });
    std::string out, err;
    ASSERT_EQ(init(out, err, true), 0);
    // Start-up leaves RST low, which holds the model in reset, so the line has to go high before
    // the burst.
    DEV_Digital_Write(OLED_RST, 1); // out of reset, without the driver's waits

    // A fixed seed gives the same image on every run, so a failure can be repeated.
    std::mt19937 rng(9);
    Image image = random_image(rng);
    EXPECT_EQ(OLED_Ostrel_Display_Burst(image.data()), 0);
    // Flipping bits 7 and 0 is sure to change byte 100. Byte 2047 is the last of the 16 * 128 =
    // 2048, so the delta is also tried at the very end of the image.
    image[100] ^= 0x81;
    image[2047] = 0x00;
    EXPECT_EQ(OLED_Ostrel_Display_Delta(image.data()), 0);
    // The whole RAM is compared, not just the two bytes changed, so a delta that wrote to a wrong
    // place would show as well.
    for (int page = 0; page < 16; page++)
        for (int column = 0; column < 128; column++)
            ASSERT_EQ(chip.ram(page, column), ram_byte(image, page, column)) << page << " " << column;
    // Both hooks refer to the chip and the level map on this test's stack, and shutting down in
    // TearDown still changes GPIO lines.
    fake().locked([](fakes::State &s) {
        s.on_spi_transfer = nullptr;
        s.on_gpio_change = nullptr;
    });
}

// An address a kernel driver holds is the driver's: start-up fails with the
// device, the address, the reason and the driver where sysfs names it, and
// nothing is written to the bus (never I2C_SLAVE_FORCE).
TEST_F(LinuxBoardTest, AnAddressInUseFailsStartUpNamingTheDriver)
{
    const std::string device = fakes::kI2cDevice;
    struct Case {
        std::map<uint8_t, std::string> drivers;
        std::string holder;
    };
    // The same busy address twice: once with a driver that sysfs names, and once without a name,
    // where the message simply leaves out the brackets.
    for (const Case &c : {Case{{{0x3C, "ssd1307fb"}}, " (ssd1307fb)"}, Case{{}, ""}}) {
        fake().locked([&](fakes::State &s) {
            s.i2c_busy = {0x3C};
            s.i2c_drivers = c.drivers;
        });
        std::string out, err;
        EXPECT_EQ(init(out, err), 1);
        // The success text is on standard output although the call returns 1, so a caller has to
        // go by the result and not by what was printed.
        EXPECT_EQ(out, "bcm2835 init success !!! \r\nUSE_IIC\r\n");
        EXPECT_EQ(err, "linux board: " + device + ": address 0x3c cannot be used: Device or resource busy: a kernel "
                       "driver holds it" + c.holder + "; remove the overlay that binds it (config.txt) or unbind it\n");
        // Taken before DEV_ModuleExit, so the empty set of lines shows that the failing start-up
        // gave them back itself.
        const auto after = fake().snapshot();
        EXPECT_TRUE(after.i2c_messages.empty());
        EXPECT_TRUE(after.exported.empty()) << "the lines are given back";
        DEV_ModuleExit(); // not open: nothing to do
    }
}

// A long wait sleeps, and a stop requested meanwhile (here from another
// thread, as a signal handler would) ends it within a slice of the sleep.
TEST(LinuxBoardDelay, ALongWaitEndsOnceAStopIsRequested)
{
    // The block runs in a child process: a requested stop stays in force, as the second delay
    // relies on, and would otherwise cut short the delays of later tests. The verdict comes back
    // as the exit status, 0 for under 10 seconds where the first delay alone asks for 30.
    EXPECT_EXIT(
        {
            std::thread stopper([] {
                // Gives the main thread time to enter its wait, so that the stop meets a sleep
                // already under way.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                DEV_Request_Stop();
            });
            const auto start = std::chrono::steady_clock::now();
            DEV_Delay_us(30000000); // 30 s asked for
            DEV_Delay_ms(600000);   // after the stop: not at all
            const auto took = std::chrono::steady_clock::now() - start;
            stopper.join();
            std::exit(took < std::chrono::seconds(10) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
