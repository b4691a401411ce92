// main on the Linux board, end to end: the test demo drives a fake i2c-dev
// bus and sysfs GPIO carrying the simulated board's SH1107 module, and the
// glass after each page is the glass the simulated board shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"
#include "oled_module.h"
#include "picture_file.h"
#include "run_process.h"
#include "virtual_sleep.h"

namespace {

// The six pages and the first one again.
constexpr size_t kPages = 7;

} // namespace

class LinuxMainTest : public FakeDevicesTest {
protected:
    void SetUp() override
    {
        FakeDevicesTest::SetUp();
        if (IsSkipped())
            return;
        root_ = scratch_dir("root");
        ASSERT_EQ(run_process({PICTURES_TOOL, root_ + "/pic"}).status, 0);
        // The module on the fake devices: sysfs lines are its GPIO pins,
        // i2c-dev writes go over its bus.
        gpio_.on_change([this] { module_.pins_changed(); });
        bus_.attach(&module_);
        fake().locked([this](fakes::State &s) {
            s.on_gpio_change = [this](int line, const fakes::GpioLine &l) {
                gpio_.set_latch(line, l.level);
                gpio_.set_function(line, l.output ? sim::PinFunction::Output : sim::PinFunction::Input);
            };
            s.i2c_target = [this](uint8_t address, bool read, std::span<uint8_t> bytes) {
                return !read && bus_.write(address, bytes);
            };
        });
    }

    std::string root_;
    sim::Gpio gpio_;
    sim::OledModule module_{gpio_};
    sim::I2cBus bus_;
};

TEST_F(LinuxMainTest, TheTestDemoShowsWhatItShowsOnTheSimulatedBoard)
{
    const std::string frames = scratch_dir("frames");
    const ProcessResult on_sim =
        run_process({MAIN_PROGRAM, "ostrel"},
                    {{"OSTREL_BOARD", "sim"}, {"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}, {"OSTREL_SIM_FRAMES", frames},
                     {"OSTREL_SIM_SIGINT_AT", "picture:" + std::to_string(kPages)}},
                    root_);
    ASSERT_EQ(on_sim.status, 0) << on_sim.err;

    // As the simulated board does, keep the glass at each wait that follows
    // display data; Ctrl-C in the wait of the last page.
    std::vector<sim::Glass> glasses;
    const auto at_sleep = [&] {
        return fake().locked([&](fakes::State &) {
            if (module_.chip().take_data_written())
                glasses.push_back(module_.chip().glass());
            return glasses.size() < kPages;
        });
    };
    std::string why_not;
    const auto on_linux = fakes::run_with_virtual_sleep(
        {MAIN_PROGRAM, "ostrel"},
        {{"OSTREL_BOARD", "linux"}, {"OSTREL_I2C_DEVICE", fakes::kI2cDevice}, {"OSTREL_GPIO_CHIP", "sysfs"}}, root_,
        at_sleep, why_not);
    if (!on_linux)
        GTEST_SKIP() << why_not;

    EXPECT_EQ(on_linux->status, 0) << on_linux->err;
    EXPECT_EQ(on_linux->out, on_sim.out);
    EXPECT_EQ(on_linux->err, "");
    ASSERT_EQ(glasses.size(), kPages);
    for (size_t page = 1; page <= kPages; page++) {
        char name[32];
        snprintf(name, sizeof name, "/%06zu.pbm", page);
        sim::Glass on_sim_glass;
        ASSERT_TRUE(sim::read_pbm(frames + name, on_sim_glass)) << name;
        EXPECT_EQ(glasses[page - 1].lit, on_sim_glass.lit) << "page " << page;
    }
    // The lines were given back at the end.
    EXPECT_TRUE(fake().snapshot().exported.empty());
}
