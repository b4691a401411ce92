// ostrel-stats run as systemd runs it, on the simulated board: a known page
// from fixed /proc and /sys files, the pixel shift and the dim and blank
// windows in virtual time from a fixed time of day, SIGTERM, a panel that
// does not answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gif_decode.h"
#include "page.h"
#include "page_draw.h"
#include "picture_file.h"
#include "run_process.h"
#include "shell_glass.h"
#include "stats_fixture.h"
#include "sysinfo.h"
#include "emulation.h"

namespace fs = std::filesystem;

namespace {

// Whether a child can be given a network of its own with one interface up.
bool can_make_interface()
{
    return geteuid() == 0 && access("/dev/net/tun", R_OK | W_OK) == 0;
}

// In the child: a network of its own. As root it holds one interface that
// is up, tun0 at 10.1.2.3 (its descriptor left open, so that the interface
// lives as long as the program); otherwise only its loopback, which is down.
void own_network()
{
    if (!can_make_interface()) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(125);
        return;
    }
    if (unshare(CLONE_NEWNET) != 0)
        _exit(125);
    const int tun = open("/dev/net/tun", O_RDWR);
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strcpy(ifr.ifr_name, "tun0");
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    auto *addr = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
    if (tun < 0 || ioctl(tun, TUNSETIFF, &ifr) != 0 || s < 0)
        _exit(125);
    addr->sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &addr->sin_addr);
    if (ioctl(s, SIOCSIFADDR, &ifr) != 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        _exit(125);
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        _exit(125);
    close(s);
}

struct Box {
    int left = 128, top = 128, right = -1, bottom = -1;
    bool operator==(const Box &) const = default;
};

Box ink_box(const sim::Glass &g)
{
    Box b;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            if (g.at(x, y)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// What the panel was told besides pictures, by refresh: the number of
// waits before it, and the command bytes ("81 20", "ae").
std::vector<std::pair<int, std::string>> controls(const std::string &trace)
{
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(trace);
    int waits = 0;
    bool started = false; // past the start-up's own commands
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("delay-us ", 0) == 0)
            waits++;
        else if (line == "st-read")
            started = true;
        else if (started && line.rfind("i2c-write 00 ", 0) == 0 && line.ends_with(" ack")) {
            const std::string bytes = line.substr(13, line.size() - 13 - 4);
            // Page and column addresses go with pictures.
            if (bytes.rfind("81 ", 0) == 0 || bytes == "ae" || bytes == "af")
                out.emplace_back(waits, bytes);
        }
    }
    return out;
}

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch_dir("stats");
        root = fixed_machine("machine");
        std::ofstream(dir + "/panel.conf") << "# the defaults\n";
    }

    Env env() const
    {
        return {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}, {"OSTREL_SIM_I2C_HZ", "0"},
                {"OSTREL_SIM_FRAMES", dir + "/frames"}, {"OSTREL_SIM_TRACE", dir + "/trace"},
                {"OSTREL_CONFIG", dir + "/panel.conf"}, {"OSTREL_BOARD", "sim"}};
    }

    // Runs it over the fixed machine until the board raises SIGINT.
    ProcessResult stats(std::vector<std::string> args, const std::string &sigint_at, Env extra = {})
    {
        fs::remove_all(dir + "/frames");
        args.insert(args.begin(), {STATS_PROGRAM, "--root", root});
        Env e = env();
        e.emplace_back("OSTREL_SIM_SIGINT_AT", sigint_at);
        e.insert(e.end(), extra.begin(), extra.end());
        return run_process(args, e, "", own_network);
    }

    std::vector<sim::Glass> pictures() const { return settled_pictures(dir + "/frames"); }

    std::string dir, root;
};

} // namespace

TEST_F(StatsTest, AKnownPageFromFixedFiles)
{
    // The disk's figures are those of the file system the tests run on,
    // which other jobs write to: read before and after the run, the page
    // holds one of the two.
    const auto disk_text = [&] {
        stats::Sample disk_only;
        disk_only.disk = stats::read_disk(root);
        EXPECT_TRUE(disk_only.disk);
        return stats::page_text(disk_only, {}, 0).disk;
    };
    const std::string disk_before = disk_text();
    const ProcessResult r = stats({"--now", "14:05:09"}, "picture:1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::vector<sim::Glass> all = pictures();
    ASSERT_GE(all.size(), 1u);
    stats::PageText want;
    want.host = "garden-pi";
    want.addresses = {can_make_interface() ? "10.1.2.3" : "no network"};
    want.load_cpu = "load 0.52 cpu 15%";
    want.temp = "temp 47.2 C";
    want.memory = "mem 25% of 3.7G";
    want.uptime = "up 2d 12:12";
    want.time = "14:05:09";
    want.disk = disk_before;
    const bool as_before = all[0] == glass_of(stats::draw_page(want, {}));
    want.disk = disk_text();
    EXPECT_TRUE(as_before || all[0] == glass_of(stats::draw_page(want, {})));
}

// The page moves one pixel every --shift-minutes, around a square of four
// places, and is whole in each.
TEST_F(StatsTest, ThePixelShiftCycle)
{
    const ProcessResult r = stats({"--now", "10:00:00", "--interval", "30", "--shift-minutes", "1"}, "ms:315000");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<sim::Glass> all = pictures();
    ASSERT_EQ(all.size(), 11u); // refreshes at 0, 30, ... 300 s: the time differs in each
    const std::pair<int, int> place[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Box first = ink_box(all[0]);
    for (size_t k = 0; k < all.size(); k++) {
        const auto [dx, dy] = place[k / 2 % 4];
        const Box b = ink_box(all[k]);
        EXPECT_EQ(b, (Box{first.left + dx, first.top + dy, first.right + dx, first.bottom + dy})) << "refresh " << k;
    }
    EXPECT_LE(first.right + 1, 127);
    EXPECT_LE(first.bottom + 1, 127);
}

// From 06:58:30 a refresh a minute: dimmed from 07:00, dark from 07:01 to
// 07:03, as it was after.
TEST_F(StatsTest, DimAndBlankWindows)
{
    const std::string gif = dir + "/day.gif";
    const ProcessResult r = stats({"--now", "06:58:30", "--interval", "60", "--dim", "07:00-07:02", "--blank",
                                   "07:01-07:03", "--shift-minutes", "0"},
                                  "ms:330000", {{"OSTREL_SIM_RECORD", gif}});
    ASSERT_EQ(r.status, 0) << r.err;
    // Refresh 2 (07:00:30) dims to a quarter of 128, refresh 3 (07:01:30)
    // turns the display off, refresh 5 (07:03:30) brings the page back at
    // the full contrast and then the display; SIGINT turns it off.
    const std::vector<std::pair<int, std::string>> want = {{2, "81 20"}, {3, "ae"}, {5, "81 80"}, {5, "af"}, {6, "ae"}};
    EXPECT_EQ(controls(read_file(dir + "/trace")), want);
    // On the glass: the page, dark from 07:01:30 to 07:03:30, the page again.
    const DecodedGif d = decode_gif(gif, 1);
    std::vector<std::pair<int, bool>> seen; // from, in seconds after the first picture: lit or not
    int at_cs = 0;
    for (const GifFrame &f : d.frames) {
        bool lit = false;
        for (uint8_t p : f.glass.lit)
            lit = lit || p;
        if (seen.empty() || seen.back().second != lit)
            seen.emplace_back(at_cs / 100, lit);
        at_cs += f.delay_cs;
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, true}, {180, false}, {300, true}}));
}

// systemd's stop: SIGTERM while it waits for the next refresh on a real
// clock ends it at once, the display off and the hardware released.
TEST_F(StatsTest, SigtermEndsItCleanly)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    fs::remove_all(dir + "/frames");
    Env e = env();
    e[0].second = "real";
    const StartedProcess p =
        start_process({STATS_PROGRAM, "--root", root, "--interval", "3600"}, e, "", -1, own_network);
    // Waiting after the first page, not in the panel's start-up: looked
    // for every millisecond, for a minute at most.
    for (int ms = 0; !fs::exists(dir + "/frames/000001.pbm"); ms++) {
        ASSERT_LT(ms, 60000) << "no page";
        usleep(1000);
    }
    ASSERT_TRUE(wait_until_blocked(p.pid, SYS_clock_nanosleep));
    kill(p.pid, SIGTERM);
    // An hour's wait not cut short would be killed here.
    const ProcessResult r = finish_process(p, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string trace = read_file(dir + "/trace");
    const std::string tail = "i2c-write 00 ae ack\nspi-end\ni2c-end\npin-function 8 ALT0\nclose\n";
    EXPECT_TRUE(trace.ends_with(tail)) << trace.substr(trace.size() > 400 ? trace.size() - 400 : 0);
    EXPECT_EQ(pictures().size(), 1u);
}

TEST_F(StatsTest, FaultsInOneLine)
{
    std::ofstream(dir + "/broken.conf") << "contrast = 300\n";
    struct Case {
        std::vector<std::string> args;
        Env env;
        int status;
        std::string err; // how standard error begins; it is one line
    };
    const Case cases[] = {
        {{}, {{"OSTREL_SIM_FAIL", "no-panel"}}, 1, "ostrel-stats: "},
        // The panel stops answering after the start-up and the first page,
        // while the time it shows changes.
        {{"--now", "12:00"}, {{"OSTREL_SIM_FAIL", "nack:40-50"}}, 1, "ostrel-stats: show: "},
        {{"--config", dir + "/broken.conf"}, {}, 2, "ostrel-stats: " + dir + "/broken.conf:1: "},
        {{"--interval", "0"}, {}, 2, "ostrel-stats: --interval needs seconds above 0, up to 86400, not '0'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? c.env[0].second : c.args[0]);
        const ProcessResult r = stats(c.args, "ms:100000", c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        const size_t end = r.err.find('\n');
        if (c.status == 2 && c.args[0] == "--interval") {
            EXPECT_EQ(r.err.substr(end + 1, 19), "usage: ostrel-stats");
        } else {
            EXPECT_EQ(end + 1, r.err.size()) << r.err;
        }
    }
    const ProcessResult help = run_process({STATS_PROGRAM, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ostrel-stats", 0), 0u);
}
