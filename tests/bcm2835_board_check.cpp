#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DEV_Config.h"
#include "files.h"
#include "bsc_clock.h"
#include "pi_check.h"

using namespace std::string_literals;

TEST(Bcm2835BoardTest, KnowsWhichSocsItMayStart)
{
    struct Case {
        std::string compatible;
        const char *refusal_mentions; // nullptr: accepted
    };
    const Case cases[] = {
        {"raspberrypi,4-model-b\0brcm,bcm2711\0"s, nullptr},
        {"raspberrypi,3-model-b\0brcm,bcm2837\0"s, nullptr},
        {"raspberrypi,2-model-b\0brcm,bcm2836\0"s, nullptr},
        {"raspberrypi,model-zero-w\0brcm,bcm2835\0"s, nullptr},
        {"raspberrypi,5-model-b\0brcm,bcm2712\0"s, "Raspberry Pi 5"},
        {"raspberrypi,9-model-z\0brcm,bcm9999\0"s, "does not know"},
        {"pine64,rockpro64\0rockchip,rk3399\0"s, "not a Raspberry Pi"},
        {""s, "not a Raspberry Pi"},
        {"brcm,bcm2711x\0"s, "not a Raspberry Pi"}, // whole entries only
    };
    for (const Case &c : cases) {
        const std::string refusal = board::bcm2835_refusal(c.compatible);
        if (c.refusal_mentions == nullptr)
            EXPECT_EQ(refusal, "") << c.compatible;
        else
            EXPECT_NE(refusal.find(c.refusal_mentions), std::string::npos) << refusal;
    }
}

TEST(Bcm2835BoardTest, OffASupportedPiStartUpFailsWithoutMappingThePeripherals)
{
    if (board::bcm2835_refusal(read_file("/proc/device-tree/compatible")).empty())
        GTEST_SKIP() << "this machine is a supported Raspberry Pi: the real library would start";
    for (auto init : {DEV_ModuleInit, DEV_ModuleInit_SPI}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(init(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init failed  !!! \r\n");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("bcm2835: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    const std::string maps = read_file("/proc/self/maps");
    EXPECT_EQ(maps.find("/dev/mem"), std::string::npos);
    EXPECT_EQ(maps.find("/dev/gpiomem"), std::string::npos);
    DEV_ModuleExit(); // closed: touches nothing
}

// Off a Pi, or where the firmware cannot be asked, the core clock is taken
// as the fastest the SoC's models run it: a bus then never runs faster than
// asked.
TEST(Bcm2835BoardTest, AssumesTheFastestCoreClockOfThePisSoc)
{
    struct Case {
        std::string compatible;
        uint32_t hz;
    };
    const Case cases[] = {
        {"raspberrypi,model-zero-w\0brcm,bcm2835\0"s, 400000000}, // a Zero; a Pi 1 runs at 250
        {"raspberrypi,2-model-b\0brcm,bcm2836\0"s, 250000000},
        {"raspberrypi,3-model-b\0brcm,bcm2837\0"s, 400000000},
        {"raspberrypi,4-model-b\0brcm,bcm2711\0"s, 550000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(board::highest_core_hz(c.compatible), c.hz) << c.compatible;
}

// The BSC and SPI0 dividers are 16 bits and even: the rates they reach scale
// with the core clock, and an unreachable one never gets to the library
// (which would divide by a rate of 0).
TEST(Bcm2835BoardTest, TheRatesTheDividersReachFollowTheCoreClock)
{
    struct Case {
        uint32_t core_hz, hz;
        const char *refusal; // "": reached
    };
    const Case cases[] = {
        {250000000, 3815, ""},
        {250000000, 125000000, ""},
        {250000000, 3814, "the BSC divider reaches 3815 Hz to 125000000 Hz only"},
        {250000000, 125000001, "the BSC divider reaches 3815 Hz to 125000000 Hz only"},
        {250000000, 0, "the BSC divider reaches 3815 Hz to 125000000 Hz only"},
        {500000000, 7629, "the BSC divider reaches 7630 Hz to 250000000 Hz only"},
        {500000000, 7630, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bsc::clock_refusal("BSC", c.core_hz, c.hz), c.refusal) << c.core_hz << " " << c.hz;
}
