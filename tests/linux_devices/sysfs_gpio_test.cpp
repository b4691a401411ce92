/*
 * Runs the SYSFS_GPIO functions on a fake sysfs tree, comparing return values, the state of
 * exported lines and the exact text written to each file. A line has to be exported before its
 * direction and value can be reached, and the tests follow that order except where they check the
 * failure.
 */
#include "RPI_sysfs_gpio.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fake_test.h"

using fakes::GpioWrite;
using Writes = std::vector<GpioWrite>;

class SysfsGpioTest : public FakeDevicesTest {
protected:
    Writes writes() { return fake().snapshot().gpio_writes; }
    // at throws for a line that is not exported, so a wrong number cannot pass as a line with
    // default state.
    fakes::GpioLine line(int n) { return fake().snapshot().exported.at(n); }
};

TEST_F(SysfsGpioTest, ALineFromExportToUnexport)
{
    EXPECT_EQ(SYSFS_GPIO_Export(25), 0);
    EXPECT_EQ(SYSFS_GPIO_Direction(25, 1), 0);
    // Any level other than 0 goes out as "1": the 5 here appears as "1" in the log below.
    EXPECT_EQ(SYSFS_GPIO_Write(25, 5), 0);
    EXPECT_TRUE(line(25).output);
    EXPECT_TRUE(line(25).level);
    EXPECT_EQ(SYSFS_GPIO_Read(25), 1);
    EXPECT_EQ(SYSFS_GPIO_Write(25, 0), 0);
    EXPECT_EQ(SYSFS_GPIO_Read(25), 0);
    EXPECT_EQ(SYSFS_GPIO_Direction(25, 0), 0);
    EXPECT_EQ(SYSFS_GPIO_Unexport(25), 0);

    // The two reads leave no entry, since the log holds writes only.
    EXPECT_EQ(writes(), (Writes{{"/export", "25"},
                                {"/gpio25/direction", "out"},
                                {"/gpio25/value", "1"},
                                {"/gpio25/value", "0"},
                                {"/gpio25/direction", "in"},
                                {"/unexport", "25"}}));
    EXPECT_TRUE(fake().snapshot().exported.empty());
}

TEST_F(SysfsGpioTest, ReadGivesTheLevelOfAnInput)
{
    ASSERT_EQ(SYSFS_GPIO_Export(17), 0);
    ASSERT_EQ(SYSFS_GPIO_Direction(17, 0), 0);
    fake().locked([](fakes::State &s) { s.input_level[17] = true; });
    EXPECT_EQ(SYSFS_GPIO_Read(17), 1);
    fake().locked([](fakes::State &s) { s.input_level[17] = false; });
    EXPECT_EQ(SYSFS_GPIO_Read(17), 0);
}

TEST_F(SysfsGpioTest, ALineNeverExportedHasNoFiles)
{
    EXPECT_EQ(SYSFS_GPIO_Read(24), -1);
    EXPECT_EQ(SYSFS_GPIO_Write(24, 1), -1);
    EXPECT_EQ(SYSFS_GPIO_Direction(24, 1), -1);
    EXPECT_TRUE(writes().empty());
}

TEST_F(SysfsGpioTest, ARefusedWriteIsAFailure)
{
    // No direction is set, so the line is still the input it became on export.
    ASSERT_EQ(SYSFS_GPIO_Export(4), 0);
    // The kernel refuses a level for an input line.
    EXPECT_EQ(SYSFS_GPIO_Write(4, 1), -1);
    EXPECT_FALSE(line(4).level);
}

// Any int pin number goes out whole; the kernel refuses the ones it has no
// line for, which export and unexport do not notice.
TEST_F(SysfsGpioTest, ExportAndUnexportWriteAnyPinNumberWhole)
{
    // The cases sit where the text grows: 999 to 1000, -99 to -100, and INT_MIN with eleven
    // characters, the longest an int can need.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"}, {999, "999"}, {1000, "1000"}, {-99, "-99"}, {-100, "-100"},
        {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto &[pin, text] : cases) {
        // Empties the log, so each pin is compared with its own two writes.
        fake().reset();
        EXPECT_EQ(SYSFS_GPIO_Export(pin), 0) << pin;
        EXPECT_EQ(SYSFS_GPIO_Unexport(pin), 0) << pin;
        EXPECT_EQ(writes(), (Writes{{"/export", text}, {"/unexport", text}})) << pin;
    }
}
