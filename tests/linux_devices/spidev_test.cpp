/*
 * Exercises the DEV_HARDWARE_SPI functions against a fake spidev device, comparing the requests
 * and transfers the fake logged with the global records hardware_SPI and tr. Those records outlive
 * a test, so the fixture resets them before each one. Tests of what happens after start-up go
 * through the fixture's begin(), which opens the device and then empties the request log. The mode
 * setters share one parameterised test, fed from a table of mode values before and after the call.
 */
#include "dev_hardware_SPI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "emulation.h"
#include "fake_test.h"

using fakes::SpiRequest;
using testing::StrEq;

namespace {

// Builds the log entry of a request the driver took; refused requests are spelled out in the tests
// with false as the last field.
SpiRequest accepted(unsigned long request, uint32_t value) { return {request, value, true}; }

// Going through the unsigned uintptr_t makes a 32-bit address widen with zeros, giving the 64-bit
// form a transfer record holds.
__u64 address_of(const void *p) { return static_cast<__u64>(reinterpret_cast<uintptr_t>(p)); }

} // namespace

TEST(Spidev, BeginOnMissingDeviceEndsWithOnePerrorLine)
{
    SKIP_UNDER_EMULATION("a death test forks, which the emulator may not do");
    // StrEq compares everything the child wrote to standard error, so one extra line would fail
    // the test.
    EXPECT_EXIT(DEV_HARDWARE_SPI_begin("/nonexistent/spidev0.0"), testing::ExitedWithCode(1),
                StrEq("Failed to open SPI device.\n: No such file or directory\n"));
    EXPECT_EXIT(DEV_HARDWARE_SPI_beginSet("/nonexistent/spidev0.0", SPI_MODE0, 1000000), testing::ExitedWithCode(1),
                StrEq("Failed to open SPI device.\n: No such file or directory\n"));
}

class SpidevTest : public FakeDevicesTest {
protected:
    void SetUp() override
    {
        FakeDevicesTest::SetUp();
        if (IsSkipped())
            return;
        // The device stays closed here, so that a test can change the fake's limits before it
        // opens it.
        hardware_SPI = {};
        // beginSet does not touch tr.bits_per_word, so its test finds 0 there only because of this
        // reset.
        tr = {};
    }
    void TearDown() override
    {
        // This needs an open device: a test that has called end must begin again before it
        // returns, or this close fails.
        if (!IsSkipped())
            DEV_HARDWARE_SPI_end();
    }

    void begin()
    {
        DEV_HARDWARE_SPI_begin(fakes::kSpiDevice);
        // Opening logs seven requests (two for word size, three for mode, two for speed); dropping
        // them lets a test compare the log with just what it caused.
        fake().locked([](fakes::State &s) { s.spi_requests.clear(); });
    }

    std::vector<SpiRequest> requests() { return fake().snapshot().spi_requests; }
};

TEST_F(SpidevTest, BeginSetsWordSizeModeAndSpeedInOrder)
{
    DEV_HARDWARE_SPI_begin(fakes::kSpiDevice);
    // Order and repeats both count: the same mode byte goes out three times here, but twice under
    // beginSet.
    EXPECT_EQ(requests(), (std::vector<SpiRequest>{
                              accepted(SPI_IOC_WR_BITS_PER_WORD, 8), accepted(SPI_IOC_RD_BITS_PER_WORD, 8),
                              accepted(SPI_IOC_WR_MODE, 0), accepted(SPI_IOC_WR_MODE, 0), accepted(SPI_IOC_WR_MODE, 0),
                              accepted(SPI_IOC_WR_MAX_SPEED_HZ, 20000000), accepted(SPI_IOC_RD_MAX_SPEED_HZ, 20000000)}));
    EXPECT_EQ(hardware_SPI.mode, 0);
    EXPECT_EQ(hardware_SPI.speed, 20000000u);
    EXPECT_EQ(hardware_SPI.delay, 0);
    EXPECT_EQ(tr.speed_hz, 20000000u);
    EXPECT_EQ(tr.bits_per_word, 8);
}

TEST_F(SpidevTest, BeginSetTakesModeAndSpeedAndLeavesWordSizeToTheDevice)
{
    DEV_HARDWARE_SPI_beginSet(fakes::kSpiDevice, SPI_MODE3, 1000000);
    EXPECT_EQ(requests(), (std::vector<SpiRequest>{
                              accepted(SPI_IOC_WR_BITS_PER_WORD, 8), accepted(SPI_IOC_RD_BITS_PER_WORD, 8),
                              accepted(SPI_IOC_WR_MODE, 3), accepted(SPI_IOC_WR_MODE, 3),
                              accepted(SPI_IOC_WR_MAX_SPEED_HZ, 1000000), accepted(SPI_IOC_RD_MAX_SPEED_HZ, 1000000)}));
    EXPECT_EQ(hardware_SPI.mode, 3);
    EXPECT_EQ(hardware_SPI.speed, 1000000u);
    // In a transfer record 0 means the word size set on the device, here the 8 sent above.
    EXPECT_EQ(tr.bits_per_word, 0);
}

TEST_F(SpidevTest, SpeedReadBackLowerIsTheSpeedKept)
{
    // The limit has to be in place before begin, which asks for 20000000 and keeps the 15600000 it
    // reads back.
    fake().locked([](fakes::State &s) { s.spi_max_speed = 15600000; });
    begin();
    EXPECT_EQ(hardware_SPI.speed, 15600000u);
    // A speed lowered by the driver still counts as success: 30000000 is asked for, 15600000 is
    // kept and the result is 1.
    EXPECT_EQ(DEV_HARDWARE_SPI_setSpeed(30000000), 1);
    EXPECT_EQ(hardware_SPI.speed, 15600000u);
    EXPECT_EQ(tr.speed_hz, 15600000u);
}

TEST_F(SpidevTest, RefusedSpeedRestoresTheOldOneAndLeavesTheRecord)
{
    begin();
    EXPECT_EQ(DEV_HARDWARE_SPI_setSpeed(0), -1);
    EXPECT_EQ(hardware_SPI.speed, 20000000u);
    EXPECT_EQ(tr.speed_hz, 20000000u);
    // A single entry shows that no read-back follows a refused write.
    EXPECT_EQ(requests(), (std::vector<SpiRequest>{{SPI_IOC_WR_MAX_SPEED_HZ, 0, false}}));
}

// One row of the setter table: with the mode preset to before, setter must leave after in the
// record and return result, 1 when the driver takes the byte and -1 when it refuses.
struct ModeCase {
    // Ends up in the generated test name, so it must be unique in the table and consist of letters
    // and digits.
    const char *name;
    std::function<int()> setter;
    uint16_t before;
    uint16_t after;
    int result;
};

// Each row gets a fresh fixture, so no mode bit carries over from one case to the next.
class SpidevModeTest : public SpidevTest, public testing::WithParamInterface<ModeCase> {};

// Each setter changes its bits of the mode, sends the low byte, and says
// whether the driver took it; a refused bit stays in hardware_SPI.mode.
TEST_P(SpidevModeTest, ChangesItsBitsAndSendsTheModeByte)
{
    const ModeCase &c = GetParam();
    begin();
    // Has to follow begin, which leaves the mode at 0. The driver is not told of this value; it
    // learns these bits only from the byte the setter sends.
    hardware_SPI.mode = c.before;
    EXPECT_EQ(c.setter(), c.result);
    EXPECT_EQ(hardware_SPI.mode, c.after);
    // The byte logged is after even when it was refused, as with 0x08 in the LSB-first row.
    EXPECT_EQ(requests(), (std::vector<SpiRequest>{{SPI_IOC_WR_MODE, c.after, c.result == 1}}));
}

// The values show which bits a setter owns. Chip select low clears 0x04 and 0x40, so 0x47 becomes
// 0x03 and the clock mode survives. Setting mode 2 on 0x17 keeps 0x14 and replaces the low two
// bits, giving 0x16.
INSTANTIATE_TEST_SUITE_P(
    Setters, SpidevModeTest,
    testing::Values(
        ModeCase{"ChipSelectHighClearsNoCs", [] { return DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_HIGH); }, 0x40, 0x04, 1},
        ModeCase{"ChipSelectNoneKeepsCsHigh", [] { return DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_NONE); }, 0x04, 0x44, 1},
        ModeCase{"ChipSelectLowClearsBoth", [] { return DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_LOW); }, 0x47, 0x03, 1},
        ModeCase{"ChipSelectOfNoCaseSendsTheModeUnchanged",
                 [] { return DEV_HARDWARE_SPI_ChipSelect(static_cast<SPIChipSelect>(2)); }, 0x05, 0x05, 1},
        ModeCase{"CsenEnableSetsNoCs", [] { return DEV_HARDWARE_SPI_CSEN(ENABLE); }, 0x00, 0x40, 1},
        ModeCase{"CsenDisableClearsNoCs", [] { return DEV_HARDWARE_SPI_CSEN(DISABLE); }, 0x41, 0x01, 1},
        ModeCase{"ModeTakesTheTwoLowBits", [] { return DEV_HARDWARE_SPI_Mode(SPI_MODE3); }, 0x15, 0x17, 1},
        ModeCase{"ModeClearsTheLowBitsItDoesNotSet", [] { return DEV_HARDWARE_SPI_Mode(SPI_MODE2); }, 0x17, 0x16, 1},
        ModeCase{"ThreeWire", [] { return DEV_HARDWARE_SPI_SetBusMode(SPI_3WIRE_Mode); }, 0x01, 0x11, 1},
        ModeCase{"FourWire", [] { return DEV_HARDWARE_SPI_SetBusMode(SPI_4WIRE_Mode); }, 0x11, 0x01, 1},
        ModeCase{"MsbFirst", [] { return DEV_HARDWARE_SPI_SetBitOrder(SPI_BIT_ORDER_MSBFIRST); }, 0x00, 0x00, 1},
        // The BCM2835 controller cannot shift LSB first: its driver refuses.
        ModeCase{"LsbFirstRefusedStaysInTheMode",
                 [] { return DEV_HARDWARE_SPI_SetBitOrder(SPI_BIT_ORDER_LSBFIRST); }, 0x00, 0x08, -1}),
    [](const testing::TestParamInfo<ModeCase> &p) { return std::string(p.param.name); });

TEST_F(SpidevTest, ModeThreeAfterModeOneSetsBothLowBits)
{
    begin();
    DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_HIGH);
    DEV_HARDWARE_SPI_Mode(SPI_MODE1);
    DEV_HARDWARE_SPI_Mode(SPI_MODE3);
    // 0x04 from the chip select plus 0x03 from mode 3; the next check makes sure the driver holds
    // the same value as the record.
    EXPECT_EQ(hardware_SPI.mode, 0x07);
    EXPECT_EQ(fake().snapshot().spi_mode, 0x07);
}

TEST_F(SpidevTest, TransferSendsTheBufferAndReplacesItWithWhatCameBack)
{
    begin();
    DEV_HARDWARE_SPI_SetDataInterval(7);
    // The reply differs from the sent bytes in every position, so the two directions cannot be
    // mistaken for each other.
    fake().locked([](fakes::State &s) { s.miso = {0x11, 0x22, 0x33}; });
    std::vector<uint8_t> buf = {0xA1, 0xB2, 0xC3};

    EXPECT_EQ(DEV_HARDWARE_SPI_Transfer(buf.data(), 3), 1);

    EXPECT_EQ(buf, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    const auto transfers = fake().snapshot().spi_transfers;
    ASSERT_EQ(transfers.size(), 1u);
    const spi_ioc_transfer &t = transfers[0].record;
    EXPECT_EQ(transfers[0].sent, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
    // The whole address of the buffer, also where it lies above 4 GiB (every
    // heap address of a 64-bit process): the driver found the bytes there.
    EXPECT_EQ(t.tx_buf, address_of(buf.data()));
    // Sending and receiving share one buffer, which is why the caller's data is overwritten.
    EXPECT_EQ(t.rx_buf, address_of(buf.data()));
    EXPECT_EQ(t.len, 3u);
    EXPECT_EQ(t.speed_hz, 20000000u);
    EXPECT_EQ(t.delay_usecs, 7);
    EXPECT_EQ(t.bits_per_word, 8);
    EXPECT_EQ(t.cs_change, 0);
}

TEST_F(SpidevTest, TransferByteReturnsTheByteReceived)
{
    begin();
    fake().locked([](fakes::State &s) { s.miso = {0x5A}; });
    EXPECT_EQ(DEV_HARDWARE_SPI_TransferByte(0xC3), 0x5A);
    const auto transfers = fake().snapshot().spi_transfers;
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].sent, (std::vector<uint8_t>{0xC3}));
    EXPECT_EQ(transfers[0].record.len, 1u);
    // Unlike Transfer, the single-byte call receives into a place of its own.
    EXPECT_NE(transfers[0].record.tx_buf, transfers[0].record.rx_buf);
}

TEST_F(SpidevTest, TransferThatMovesNoByteFails)
{
    begin();
    uint8_t buf[1] = {0};
    EXPECT_EQ(DEV_HARDWARE_SPI_Transfer(buf, 0), -1);
    // A word size the controller does not have: the driver refuses the
    // message, and the byte "received" is the failure value.
    tr.bits_per_word = 16;
    // 0xFF is -1 cut to eight bits; Transfer reports the same refusal as -1 below.
    EXPECT_EQ(DEV_HARDWARE_SPI_TransferByte(0x00), 0xFF);
    EXPECT_EQ(DEV_HARDWARE_SPI_Transfer(buf, 1), -1);
}

TEST_F(SpidevTest, EndClearsTheModeKeepsTheSettingsAndReportsAFailedClose)
{
    begin();
    // The mode and the delay get values other than 0 first, so the checks can tell what end clears
    // from what it keeps.
    DEV_HARDWARE_SPI_ChipSelect(SPI_CS_Mode_HIGH);
    DEV_HARDWARE_SPI_SetDataInterval(5);
    const int fd = hardware_SPI.fd;
    // The old descriptor is kept, so a second end closes nothing: the kernel
    // says so, and so does end. (Nothing may open a file in between, or it
    // would get that descriptor.)
    testing::internal::CaptureStderr();
    DEV_HARDWARE_SPI_end();
    EXPECT_EQ(hardware_SPI.fd, fd);
    DEV_HARDWARE_SPI_end();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to close SPI device.\n: Bad file descriptor\n");
    EXPECT_EQ(hardware_SPI.mode, 0);
    EXPECT_EQ(hardware_SPI.speed, 20000000u);
    EXPECT_EQ(hardware_SPI.delay, 5);
    EXPECT_EQ(tr.delay_usecs, 5);
    // For TearDown.
    DEV_HARDWARE_SPI_begin(fakes::kSpiDevice);
}
