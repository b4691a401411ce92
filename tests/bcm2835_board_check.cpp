#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DEV_Config.h"
#include "files.h"
#include "ostrel_board.h"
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
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DEV_ModuleInit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bcm2835 init failed  !!! \r\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("bcm2835: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string maps = read_file("/proc/self/maps");
    EXPECT_EQ(maps.find("/dev/mem"), std::string::npos);
    EXPECT_EQ(maps.find("/dev/gpiomem"), std::string::npos);
    DEV_ModuleExit(); // closed: touches nothing
}

// The BSC divider is 16 bits and even: the rates it reaches are the ones this
// board sets. An unreachable one never gets to the library (which would divide
// by a rate of 0), so this runs off a Pi too.
TEST(Bcm2835BoardTest, SetsEveryI2cClockItsDividerReaches)
{
    for (uint32_t hz : {3815u, 100000u, 400000u, 1000000u, 125000000u})
        EXPECT_EQ(ostrel_board_i2c_clock_refusal(hz), nullptr) << hz;
    for (uint32_t hz : {0u, 3814u, 125000001u}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DEV_I2C_Set_Baudrate(hz), 1) << hz;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "the I2C clock cannot be set to " + std::to_string(hz) +
                                                              " Hz: the BSC divider reaches 3815 Hz to 125000000 Hz only\n");
    }
}
