#include "DEV_Config.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

using Lines = std::vector<std::string>;

class DevConfigTest : public SimTest {};

TEST_F(DevConfigTest, StartUpWritesItsLinesAndOpensTheBusForThePanel)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(DEV_ModuleInit(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    EXPECT_EQ(take_trace(), (Lines{"init 1", "fsel 8 out", "fsel 27 out", "fsel 25 out", "write 25 0", "write 8 0",
                                   "i2c-begin 1", "i2c-addr 3c"}));
    EXPECT_EQ(DEV_Digital_Read(OLED_DC), 0);
    EXPECT_EQ(DEV_Digital_Read(OLED_CS), 0);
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
    EXPECT_EQ(take_trace(), (Lines{"init 0"}));
    DEV_ModuleExit(); // closed: must not touch the peripherals
    EXPECT_TRUE(take_trace().empty());
}

TEST_F(DevConfigTest, UnreachableI2cControllerFailsWithoutAddressingIt)
{
    auto s = test_settings();
    s.fail = sim::Settings::Fail::I2cBegin;
    reconfigure(s);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_ModuleInit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "the I2C controller cannot be reached: run as root (sudo)\n");
    const Lines trace = take_trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "i2c-begin 0");
    EXPECT_EQ(trace.back(), "close");
    DEV_ModuleExit();
    EXPECT_TRUE(take_trace().empty());
}

TEST_F(DevConfigTest, ShutDownReleasesSpiAndI2cPinsAndKeepsTheOthers)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(DEV_ModuleInit(), 0);
    testing::internal::GetCapturedStdout();
    DEV_Digital_Write(OLED_RST, 1);
    take_trace();
    DEV_ModuleExit();
    EXPECT_EQ(take_trace(), (Lines{"spi-end", "i2c-end", "close"}));
    for (int pin : {2, 3, 7, 8, 9, 10, 11})
        EXPECT_EQ(board().gpio().function(pin), sim::PinFunction::Input) << pin;
    EXPECT_EQ(board().gpio().function(OLED_RST), sim::PinFunction::Output);
    EXPECT_EQ(board().gpio().function(OLED_DC), sim::PinFunction::Output);
    EXPECT_EQ(DEV_Digital_Read(OLED_RST), 1);
    DEV_ModuleExit(); // a second time: already closed
    EXPECT_EQ(take_trace(), (Lines{"lev 27 1"}));
}

TEST_F(DevConfigTest, PinModesAndLevels)
{
    DEV_GPIO_Mode(5, 0);
    DEV_GPIO_Mode(6, 1);
    DEV_GPIO_Mode(12, 2);
    DEV_GPIO_Mode(13, 0x100); // handed on whole: still an output
    DEV_Digital_Write(6, 2);
    EXPECT_EQ(take_trace(), (Lines{"fsel 5 in", "fsel 6 out", "fsel 12 out", "fsel 13 out", "write 6 2"}));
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
    I2C_Write_Byte(0xAF, 0x00);
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 af ack"}));
    EXPECT_TRUE(panel().registers().display_on);
    I2C_Write_Byte(0x5A, 0x00); // no such command: the trace says so after the write
    EXPECT_EQ(take_trace(), (Lines{"i2c-write 00 5a ack", "sh1107-unknown 5a"}));
}

TEST_F(DevConfigTest, DelayAdvancesTheVirtualClock)
{
    const uint64_t before = board().now_ns();
    DEV_Delay_ms(250);
    EXPECT_EQ(take_trace(), (Lines{"delay 250"}));
    EXPECT_EQ(board().now_ns() - before, 250000000u);
}

TEST_F(DevConfigTest, SpiWriteEchoesTheTextUpToAZeroByte)
{
    struct Case {
        std::vector<uint8_t> data;
        std::string echo;
    };
    for (const Case &c : {Case{{'a', 'b', 'c', 'd'}, "data is abcd"}, Case{{'a', 'b', 0, 'd'}, "data is ab"},
                          Case{{}, "data is "}}) {
        std::vector<uint8_t> data = c.data;
        testing::internal::CaptureStdout();
        DEV_SPI_Write_nByte(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.echo);
        EXPECT_EQ(board().spi_log().back(), c.data);
    }
    DEV_SPI_WriteByte(0x5A);
    EXPECT_EQ(board().spi_log().back(), std::vector<uint8_t>{0x5A});
}
