/*
 * Exercises the DEV_HARDWARE_I2C functions against a fake i2c device, comparing return values,
 * buffers and the messages the fake recorded. The fixture installs a target that answers at 0x3C,
 * opens the device before each test and closes it afterwards; a test that transfers data still has
 * to set the slave address itself. Errors that end the process are checked in death tests, whose
 * child sends both output streams to standard error so that one string can be compared.
 */
#include "dev_hardware_i2c.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "emulation.h"
#include "fake_test.h"

using fakes::I2cMessage;
using testing::StrEq;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs f with standard output sent to standard error, where a death test
// looks, in the order the two were written.
template <typename F>
void with_stdout_on_stderr(F f)
{
    // Text still waiting in stdout's buffer would otherwise be written after the switch and end up
    // in the compared output.
    fflush(stdout);
    // Nothing restores descriptor 1, so this belongs in a death test's child, which f ends.
    dup2(2, 1);
    f();
}

} // namespace

TEST(I2cDev, BeginOnMissingDeviceSaysSoTwiceAndEnds)
{
    SKIP_UNDER_EMULATION("a death test forks, which the emulator may not do");
    EXPECT_EXIT(with_stdout_on_stderr([] { DEV_HARDWARE_I2C_begin("/nonexistent/i2c-1"); }),
                testing::ExitedWithCode(1),
                StrEq("Failed to open i2c device.\n: No such file or directory\nFailed to open i2c device\r\n"));
}

class I2cDevTest : public FakeDevicesTest {
protected:
    void SetUp() override
    {
        FakeDevicesTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        // A panel at 0x3C that acknowledges while acked is set and answers
        // reads with 0xD0, 0xD1, ...
        fake().locked([this](fakes::State &s) {
            s.i2c_target = [this](uint8_t address, bool read, std::span<uint8_t> bytes) {
                if (address != 0x3C || !acked_)
                    return false;
                if (read)
                    for (size_t i = 0; i < bytes.size(); i++)
                        bytes[i] = static_cast<uint8_t>(0xD0 + i);
                return true;
            };
        });
        DEV_HARDWARE_I2C_begin(fakes::kI2cDevice);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no device was opened.
        if (!IsSkipped())
            DEV_HARDWARE_I2C_end();
    }

    std::vector<I2cMessage> messages() { return fake().snapshot().i2c_messages; }

    std::atomic<bool> acked_ = true; // read by the fake's thread
};

TEST_F(I2cDevTest, RefusedSlaveAddressEndsTheProcess)
{
    // Only 0x3C is marked busy, so the refusal of 0x80 further down comes from its range: 0x7F is
    // the largest seven-bit address.
    fake().locked([](fakes::State &s) { s.i2c_busy = {0x3C}; });
    EXPECT_EXIT(with_stdout_on_stderr([] { DEV_HARDWARE_I2C_setSlaveAddress(0x3C); }), testing::ExitedWithCode(1),
                StrEq("Failed to access bus.\n"));
    // Beyond seven bits: refused by the driver as well.
    EXPECT_EXIT(with_stdout_on_stderr([] { DEV_HARDWARE_I2C_setSlaveAddress(0x80); }), testing::ExitedWithCode(1),
                StrEq("Failed to access bus.\n"));
}

TEST_F(I2cDevTest, WriteIsOneTransactionAndSaysWhetherItWasAcknowledged)
{
    DEV_HARDWARE_I2C_setSlaveAddress(0x3C);
    // 0xAF is 175, beyond a signed char, and braces reject the narrowing without the cast.
    const char command[] = {0x00, static_cast<char>(0xAF)};

    EXPECT_EQ(DEV_HARDWARE_I2C_write(command, 2), 0);
    acked_ = false;
    // The unacknowledged write returns 1 instead of 0 but is recorded all the same, with false as
    // its last field.
    EXPECT_EQ(DEV_HARDWARE_I2C_write(command, 2), 1);

    EXPECT_EQ(messages(), (std::vector<I2cMessage>{{false, 0x3C, Bytes{0x00, 0xAF}, true},
                                                   {false, 0x3C, Bytes{0x00, 0xAF}, false}}));
}

TEST_F(I2cDevTest, WritesGoToTheAddressLastSet)
{
    DEV_HARDWARE_I2C_setSlaveAddress(0x3D);
    const char byte[] = {0x01};
    EXPECT_EQ(DEV_HARDWARE_I2C_write(byte, 1), 1); // nobody at 0x3D
    DEV_HARDWARE_I2C_setSlaveAddress(0x3C);
    EXPECT_EQ(DEV_HARDWARE_I2C_write(byte, 1), 0);
    const auto m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].address, 0x3D);
    EXPECT_EQ(m[1].address, 0x3C);
}

TEST_F(I2cDevTest, ReadWritesTheRegisterThenReadsAnew)
{
    DEV_HARDWARE_I2C_setSlaveAddress(0x3C);
    char buf[4] = {};

    EXPECT_EQ(DEV_HARDWARE_I2C_read(0x10, buf, 4), 0);

    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0xD0, 0xD1, 0xD2, 0xD3}));
    EXPECT_EQ(messages(), (std::vector<I2cMessage>{{false, 0x3C, Bytes{0x10}, true},
                                                   {true, 0x3C, Bytes{0xD0, 0xD1, 0xD2, 0xD3}, true}}));
}

TEST_F(I2cDevTest, ReadOfNothingStillWritesTheRegister)
{
    DEV_HARDWARE_I2C_setSlaveAddress(0x3C);
    char buf[1] = {0x55};
    EXPECT_EQ(DEV_HARDWARE_I2C_read(0x22, buf, 0), 0);
    const auto m = messages();
    // Only the first message is pinned down; whether a read of zero bytes is recorded too is left
    // open.
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], (I2cMessage{false, 0x3C, Bytes{0x22}, true}));
    EXPECT_EQ(buf[0], 0x55);
}

TEST_F(I2cDevTest, FailedReadSaysSoAndLeavesTheBuffer)
{
    DEV_HARDWARE_I2C_setSlaveAddress(0x3C);
    acked_ = false;
    char buf[2] = {0x12, 0x34};
    EXPECT_EQ(DEV_HARDWARE_I2C_read(0x10, buf, 2), 1);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0x12, 0x34}));
    // Two messages mean that the read is still tried after the register write went unacknowledged.
    EXPECT_EQ(messages().size(), 2u);
}

TEST_F(I2cDevTest, EndKeepsTheOldDescriptorAndReportsAFailedClose)
{
    const int fd = hardware_i2c.fd;
    // Nothing may open a file between the two ends, or it would get the
    // descriptor.
    testing::internal::CaptureStderr();
    DEV_HARDWARE_I2C_end();
    // The first close is silent and leaves the number in place, so the second one fails and gives
    // the single message expected below.
    EXPECT_EQ(hardware_i2c.fd, fd);
    DEV_HARDWARE_I2C_end();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to close i2c device.\n: Bad file descriptor\n");
    DEV_HARDWARE_I2C_begin(fakes::kI2cDevice); // for TearDown
}
