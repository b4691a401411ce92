// The Linux board's GPIO lines through the character device's v2 uAPI,
// against a fake chip that answers the v2 requests as the kernel does (each
// line request gets a descriptor of its own, which the FUSE fakes cannot
// hand out).
#include <linux/gpio.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "linux_gpio.h"

namespace {

constexpr int kChipFd = 100;

struct Line {
    bool output = false; // as configured now
    bool level = false;
    int fd = -1;         // its request's descriptor, -1: not requested
};

class FakeChip : public linux_board::GpioCalls {
public:
    std::map<int, Line> lines;   // by offset
    std::set<int> busy;          // held by a kernel driver
    std::vector<std::string> log;

    int open(const char *path, int) override
    {
        log.push_back(std::string("open ") + path);
        return kChipFd;
    }

    int close(int fd) override
    {
        if (fd != kChipFd) {
            const int pin = pin_of(fd);
            log.push_back("release " + std::to_string(pin));
            lines[pin].fd = -1;
        }
        return 0;
    }

    int ioctl(int fd, unsigned long request, void *arg) override
    {
        if (fd == kChipFd && request == GPIO_V2_GET_LINEINFO_IOCTL) {
            auto *info = static_cast<gpio_v2_line_info *>(arg);
            const Line &l = lines[static_cast<int>(info->offset)];
            info->flags = l.output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
            return 0;
        }
        if (fd == kChipFd && request == GPIO_V2_GET_LINE_IOCTL) {
            auto *req = static_cast<gpio_v2_line_request *>(arg);
            const int pin = static_cast<int>(req->offsets[0]);
            if (req->num_lines != 1 || std::strcmp(req->consumer, "ostrel") != 0)
                return fail(EINVAL);
            if (busy.count(pin) || lines[pin].fd >= 0)
                return fail(EBUSY);
            log.push_back("request " + std::to_string(pin) + describe(req->config));
            configure(lines[pin], req->config);
            req->fd = lines[pin].fd = next_fd_++;
            return 0;
        }
        const int pin = pin_of(fd);
        if (pin < 0)
            return fail(EBADF);
        Line &l = lines[pin];
        switch (request) {
        case GPIO_V2_LINE_SET_CONFIG_IOCTL: {
            auto *config = static_cast<gpio_v2_line_config *>(arg);
            log.push_back("config " + std::to_string(pin) + describe(*config));
            configure(l, *config);
            return 0;
        }
        case GPIO_V2_LINE_SET_VALUES_IOCTL: {
            auto *values = static_cast<gpio_v2_line_values *>(arg);
            if (!l.output)
                return fail(EPERM);
            if (values->mask & 1)
                l.level = values->bits & 1;
            log.push_back("set " + std::to_string(pin) + " " + std::to_string(l.level));
            return 0;
        }
        case GPIO_V2_LINE_GET_VALUES_IOCTL: {
            auto *values = static_cast<gpio_v2_line_values *>(arg);
            values->bits = l.level ? 1 : 0;
            return 0;
        }
        default: return fail(ENOTTY);
        }
    }

private:
    static int fail(int error)
    {
        errno = error;
        return -1;
    }
    int pin_of(int fd) const
    {
        for (const auto &[pin, l] : lines)
            if (l.fd == fd)
                return pin;
        return -1;
    }
    // " out=1", " in", or " as-is".
    static std::string describe(const gpio_v2_line_config &c)
    {
        if (c.flags & GPIO_V2_LINE_FLAG_OUTPUT) {
            const bool high = c.num_attrs == 1 && c.attrs[0].attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES &&
                              (c.attrs[0].mask & 1) && (c.attrs[0].attr.values & 1);
            return std::string(" out=") + (high ? "1" : "0");
        }
        return c.flags & GPIO_V2_LINE_FLAG_INPUT ? " in" : " as-is";
    }
    static void configure(Line &l, const gpio_v2_line_config &c)
    {
        if (c.flags & GPIO_V2_LINE_FLAG_OUTPUT) {
            l.output = true;
            l.level = c.num_attrs == 1 && (c.attrs[0].attr.values & 1);
        } else if (c.flags & GPIO_V2_LINE_FLAG_INPUT) {
            l.output = false;
        }
    }
    int next_fd_ = 200;
};

class GpioCdevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        gpio_ = linux_board::open_chardev_gpio("/dev/gpiochip0", chip_, error);
        ASSERT_TRUE(gpio_) << error;
        chip_.log.clear();
    }

    FakeChip chip_;
    std::unique_ptr<linux_board::GpioLines> gpio_;
};

TEST_F(GpioCdevTest, AnOutputShowsItsLatchFromItsRequestAndFollowsWrites)
{
    std::string why;
    gpio_->write(25, true); // latched while not yet an output
    ASSERT_TRUE(gpio_->set_mode(25, true, why)) << why;
    ASSERT_TRUE(gpio_->set_mode(27, true, why)) << why;
    gpio_->write(27, true);
    EXPECT_EQ(gpio_->read(27), 1);
    gpio_->write(27, false);
    EXPECT_EQ(gpio_->read(27), 0);
    ASSERT_TRUE(gpio_->set_mode(27, false, why)) << why; // the request it has, reconfigured
    EXPECT_EQ(chip_.log, (std::vector<std::string>{"request 25 out=1", "request 27 out=0", "set 27 1", "set 27 0",
                                                   "config 27 in"}));
    EXPECT_TRUE(gpio_->holds(25));
}

// A line someone else holds is looked at as it is and given back; one a
// kernel driver holds is refused with the reason.
TEST_F(GpioCdevTest, LinesNotOursAreReadAsTheyAreAndABusyOneIsRefused)
{
    chip_.lines[5] = {true, true, -1};
    EXPECT_EQ(gpio_->read(5), 1);
    EXPECT_EQ(chip_.log, (std::vector<std::string>{"request 5 as-is", "release 5"}));
    EXPECT_TRUE(chip_.lines[5].output);

    chip_.busy.insert(8);
    std::string why;
    EXPECT_FALSE(gpio_->set_mode(8, true, why));
    EXPECT_EQ(why.rfind("Device or resource busy (a kernel driver holds it", 0), 0u) << why;
    EXPECT_FALSE(gpio_->holds(8));
}

// GPIO 2, 3 and 7 to 11 are the kernel's buses' pins: one found as an input
// and made an output is an input again before it is given back, so that the
// bus's driver finds it as it left it. Other outputs stay outputs (the
// panel's RST and D/C keep the picture lit).
TEST_F(GpioCdevTest, ReleaseGivesBusPinsBackAsFound)
{
    chip_.lines[7] = {true, false, -1}; // an output before the program
    std::string why;
    for (int pin : {7, 8, 25})
        ASSERT_TRUE(gpio_->set_mode(pin, true, why)) << pin << ": " << why;
    chip_.log.clear();
    gpio_->release_all();
    EXPECT_EQ(chip_.log, (std::vector<std::string>{"release 7", "config 8 in", "release 8", "release 25"}));
    EXPECT_FALSE(chip_.lines[8].output);
    EXPECT_TRUE(chip_.lines[25].output);
    EXPECT_FALSE(gpio_->holds(8));
}

} // namespace
