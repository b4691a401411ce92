// ostrel-doctor on the Linux board, through fake kernel devices carrying the
// simulated board's SH1107 module: each way a Pi's I2C goes wrong, told by
// its FAIL and fix lines and the status.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_test.h"
#include "oled_module.h"
#include "run_process.h"
#include "virtual_sleep.h"

namespace {

// One way the machine can be set up and what the doctor must say about it: world changes the fake
// kernel, env and args change how the program is started, and status is the exit status expected.
struct Case {
    const char *name;
    std::function<void(fakes::State &)> world;
    Env env;
    int status;
    const char *line; // the start of the check line that tells
    const char *fix;  // a part of the fix line after it
    std::vector<std::string> args = {};
};

// The first fix line after the line that begins with start; "-" when there
// is no such line, "" when it has no fix.
std::string fix_after(const std::string &out, const std::string &start)
{
    // Stops at the first line with the prefix and looks only at the line directly below it, so a
    // fix that belongs to a later check is not taken for this one's.
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) != 0)
            continue;
        std::string next;
        // The prefix is five spaces and the five characters of "fix: ", so the advice begins at
        // position 10.
        return std::getline(in, next) && next.rfind("     fix: ", 0) == 0 ? next.substr(10) : "";
    }
    return "-";
}

// A FAIL line goes with status 1, while a warning alone leaves it at 0. The driver_bound rows look
// at different lines of the report for the same held address. The length 14 given for
// pine64,rock64 is its 13 characters and the NUL that ends a device tree string.
const Case kCases[] = {
    {"healthy", [](fakes::State &) {}, {}, 0, "ok   test transaction: the init sequence and a full frame acknowledged", ""},
    {"no_bus_device", [](fakes::State &) {}, {{"OSTREL_I2C_DEVICE", "/sys/class/i2c-7"}}, 1,
     "FAIL I2C: /sys/class/i2c-7 is missing: I2C is not enabled", "add the line dtparam=i2c_arm=on to /boot/"},
    {"not_in_the_i2c_group", [](fakes::State &s) { s.i2c_refused = true; }, {}, 1,
     "FAIL permission: /sys/class/i2c-1: Permission denied", "sudo adduser $USER i2c"},
    {"driver_bound",
     [](fakes::State &s) {
         s.i2c_busy = {0x3C};
         s.i2c_drivers = {{0x3C, "ssd1307fb"}};
     },
     {}, 1, "FAIL kernel driver: ssd1307fb holds 0x3C (1-003c)", "remove the dtoverlay= line that loads ssd1307fb"},
    {"driver_bound_address", [](fakes::State &s) { s.i2c_busy = {0x3C}; }, {}, 1,
     "FAIL panel address: 0x3C is held by a kernel driver", "remove the overlay"},
    {"driver_bound_clock",
     [](fakes::State &s) {
         // The address is held and the status is 1, yet the clock line is still expected as ok:
         // one failed check does not keep the others from being reported.
         s.i2c_busy = {0x3C};
         s.i2c_clock_hz = 400000;
     },
     {}, 1, "ok   I2C clock: 400000 Hz", ""},
    {"no_device_tree", [](fakes::State &s) { s.compatible.reset(); }, {}, 1,
     "FAIL machine: not a Raspberry Pi: this machine has no device tree", "OSTREL_BOARD=sim"},
    {"another_machine", [](fakes::State &s) { s.compatible = std::string("pine64,rock64\0", 14); }, {}, 1,
     "FAIL machine: not a Raspberry Pi: its device tree says pine64,rock64", "OSTREL_BOARD=sim"},
    {"fast_clock_in_device_tree", [](fakes::State &s) { s.i2c_clock_hz = 1000000; }, {}, 0,
     "warn I2C clock: 1000000 Hz, above the controller's 400 kHz", "dtparam=i2c_arm_baudrate=400000"},
    {"spi_on_while_on_i2c", [](fakes::State &) {}, {{"OSTREL_SPI_DEVICE", fakes::kSpiDevice}}, 0,
     "warn GPIO 8: SPI is on", "remove dtparam=spi=on"},
    {"spi", [](fakes::State &) {}, {{"OSTREL_SPI_DEVICE", fakes::kSpiDevice}}, 0,
     "warn test transaction: over SPI nothing can be read back", "--pattern all-on", {"--bus", "spi"}},
    {"spi_not_enabled", [](fakes::State &) {}, {{"OSTREL_SPI_DEVICE", "/sys/class/spidev0.9"}}, 1,
     "FAIL SPI: /sys/class/spidev0.9 is missing: SPI is not enabled", "dtparam=spi=on", {"--bus", "spi"}},
};

// Joins the fake kernel to the simulated module: GPIO changes made through the fake files become
// pin states of the simulated chip, and I2C writes go to the simulated bus, whose acknowledge goes
// back to the program under test.
class LinuxDoctorTest : public FakeDevicesTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        FakeDevicesTest::SetUp();
        if (IsSkipped())
            return;
        gpio_.on_change([this] { module_.pins_changed(); });
        bus_.attach(&module_);
        fake().locked([this](fakes::State &s) {
            s.on_gpio_change = [this](int line, const fakes::GpioLine &l) {
                // The latch is set before the function, so that a line turned into an output shows
                // its new level at once and the module sees no false one in between.
                gpio_.set_latch(line, l.level);
                gpio_.set_function(line, l.output ? sim::PinFunction::Output : sim::PinFunction::Input);
            };
            s.i2c_target = [this](uint8_t address, bool read, std::span<uint8_t> bytes) {
                // A read is never acknowledged. For a write the bus gives the answer, so an
                // address without a module on it goes unanswered.
                return !read && bus_.write(address, bytes);
            };
        });
    }

    // The order of these members matters: they are constructed as declared, and module_ takes a
    // reference to gpio_.
    sim::Gpio gpio_;
    sim::OledModule module_{gpio_};
    sim::I2cBus bus_;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Case. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace

TEST_P(LinuxDoctorTest, SaysWhatIsWrongAndWhatMendsIt)
{
    const Case &c = GetParam();
    // Applied after SetUp, so a row starts from the working machine and changes only what it is
    // about.
    fake().locked([&](fakes::State &s) { c.world(s); });
    const std::string dir = scratch_dir(c.name);
    // The home and configuration directories lie in the scratch directory, away from the settings
    // of whoever runs the test.
    Env env = {{"OSTREL_BOARD", "linux"},   {"OSTREL_I2C_DEVICE", fakes::kI2cDevice}, {"OSTREL_SPI_DEVICE", ""},
               {"OSTREL_GPIO_CHIP", "sysfs"}, {"OSTREL_CONFIG", ""},
               {"XDG_CONFIG_HOME", dir + "/xdg"}, {"HOME", dir + "/home"}};
    // A row can only replace the value of a variable listed above; one that is not in the list is
    // passed over silently, so a new row may need its variable added there first.
    for (const auto &[key, value] : c.env)
        for (auto &e : env)
            if (e.first == key)
                e.second = value;
    std::string why_not;
    std::vector<std::string> argv = {DOCTOR_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = fakes::run_with_virtual_sleep(argv, env, dir, [] { return true; }, why_not);
    // No result means that the program could not be run this way here, which is a reason to skip
    // and not a failure of the doctor.
    if (!r)
        GTEST_SKIP() << why_not;
    EXPECT_EQ(r->status, c.status) << r->out << r->err;
    const std::string fix = fix_after(r->out, c.line);
    // The "-" tells a missing check line from one without a fix. It stops the test here, with the
    // whole report shown.
    ASSERT_NE(fix, "-") << "no line " << c.line << " in\n" << r->out;
    EXPECT_NE(fix.find(c.fix), std::string::npos) << fix;
    // Never a read; the probes, before anything else, carry no byte.
    const fakes::State s = fake().snapshot();
    for (const fakes::I2cMessage &m : s.i2c_messages)
        EXPECT_FALSE(m.read);
    if (std::string(c.name) == "healthy") {
        // The two address probes come first, both without bytes: 0x3C answers and 0x3D does not.
        // The third message is the first to carry any.
        ASSERT_GE(s.i2c_messages.size(), 3u);
        EXPECT_EQ(s.i2c_messages[0], (fakes::I2cMessage{false, 0x3C, {}, true}));
        EXPECT_EQ(s.i2c_messages[1], (fakes::I2cMessage{false, 0x3D, {}, false}));
        EXPECT_FALSE(s.i2c_messages[2].bytes.empty());
    }
    if (std::string(c.name) == "spi") {
        // The test frame went out: the initialisation and 2048 bytes of it.
        size_t sent = 0;
        for (const fakes::SpiTransfer &t : s.spi_transfers)
            sent += t.sent.size();
        // A frame of 128 by 128 pixels at one bit each is 2048 bytes, so strictly more than that
        // means commands were sent as well.
        EXPECT_GT(sent, 2048u);
    }
    // The GPIO lines are given back however it ended.
    EXPECT_TRUE(s.exported.empty());
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Faults, LinuxDoctorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });
