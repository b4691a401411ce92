// ostrel-stats's units: the machine's figures from fixed /proc and /sys
// files, the page's text, the time windows and the pixel shift, the options.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "care.h"
#include "options.h"
#include "page.h"
#include "run_process.h"
#include "stats_fixture.h"
#include "sysinfo.h"

namespace fs = std::filesystem;
using namespace stats;

namespace {

// The machine of the page's tests, and a file of it changed.
std::string machine(const std::string &name)
{
    return fixed_machine(name);
}

// The stream opens the file truncated, so the text replaces the fixture's whole file instead of
// adding to it.
void put(const std::string &path, const std::string &text)
{
    put_file(path, text);
}

} // namespace

TEST(StatsSystemTest, ReadsEachFigureFromTheFilesUnderTheRoot)
{
    const std::string root = machine("proc");
    const Sample s = sample(root);
    EXPECT_EQ(s.host, "garden-pi");
    // The optionals are dereferenced below, which is undefined on an empty one, so a missing
    // figure has to stop the test here.
    ASSERT_TRUE(s.load1 && s.cpu && s.temp_c && s.memory && s.uptime_s && s.disk);
    EXPECT_DOUBLE_EQ(*s.load1, 0.52);
    // The sum of the "cpu" line alone: 100 + 20 + 30 + 800 + 50. The cpu0 line after it must not
    // be added in.
    EXPECT_EQ(s.cpu->total, 1000u);
    EXPECT_EQ(s.cpu->busy, 150u); // idle 800 and iowait 50 left out
    // The zone file holds thousandths of a degree, 47250. A reading of 27.8 would mean that the
    // ACPI zone had been picked.
    EXPECT_DOUBLE_EQ(*s.temp_c, 47.25);
    EXPECT_EQ(s.memory->total_kib, 3884096u);
    EXPECT_EQ(s.memory->available_kib, 2912072u);
    EXPECT_DOUBLE_EQ(*s.uptime_s, 216720.55);
    EXPECT_GT(s.disk->total_bytes, 0u); // the file system the root lies on

    // The CPU percentage is handed in by the caller, not worked out from the sample, whose own
    // ticks would give 15. The time is passed as seconds since midnight.
    const PageText p = page_text(s, 25.0, 14 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(p.host, "garden-pi");
    EXPECT_EQ(p.load_cpu, "load 0.52 cpu 25%");
    // 47.25 is exact in binary, so one decimal is a tie, and it goes to the even digit.
    EXPECT_EQ(p.temp, "temp 47.2 C");
    // Used is total less available: 972024 of 3884096 kB is 25.03%, and the total divided by 1024
    // twice is 3.70G.
    EXPECT_EQ(p.memory, "mem 25% of 3.7G");
    // 216720 s less two days (172800) leaves 43920 s, which is 12 hours and 12 minutes.
    EXPECT_EQ(p.uptime, "up 2d 12:12");
    EXPECT_EQ(p.time, "14:05:09");
}

// Files that are missing or hold something else leave their figure empty,
// and the page says so; nothing is made up.
TEST(StatsSystemTest, AFigureThatCannotBeReadIsShownAsUnknown)
{
    struct Case {
        const char *file, *text;
    };
    // Text that converts to a number is not enough: "inf" and "nan" can parse as floating point, a
    // load below zero makes no sense, and more memory available than in total would make the used
    // part negative.
    const Case cases[] = {
        {"proc/loadavg", ""},
        {"proc/loadavg", "inf 1 1"},
        {"proc/loadavg", "-1.0 0 0"},
        {"proc/stat", "cpu 1 2 3\n"},          // fewer than four fields
        {"proc/stat", "intr 1 2 3 4 5\n"},     // not the cpu line first
        {"proc/stat", "cpu 1 2 x 4 5\n"},
        {"proc/stat", "cpu 18446744073709551615 18446744073709551615 1 1\n"}, // overflows
        {"proc/meminfo", "MemTotal: 100 kB\n"}, // no MemAvailable
        {"proc/meminfo", "MemTotal: 100 kB\nMemAvailable: 200 kB\n"},
        {"proc/uptime", "nan 0"},
        {"sys/class/thermal/thermal_zone10/temp", "hot"},
    };
    for (const Case &c : cases) {
        // Every case writes the full fixture again under the same name, which undoes the file
        // spoiled and the zone removed by the case before.
        const std::string root = machine("bad");
        put(root + "/" + c.file, c.text);
        // With the ACPI zone gone, the unreadable CPU zone is the only one left, so no other
        // temperature can be shown in its place.
        if (std::string(c.file).find("thermal") != std::string::npos)
            fs::remove_all(root + "/sys/class/thermal/thermal_zone0");
        const Sample s = sample(root);
        // No CPU percentage is given in any case, so "cpu --" on the page says nothing about
        // proc/stat; that case looks at the sample itself.
        const PageText p = page_text(s, std::nullopt, 0);
        const std::string f = c.file;
        SCOPED_TRACE(f + ": " + c.text);
        if (f == "proc/loadavg")
            EXPECT_EQ(p.load_cpu, "load -- cpu --");
        else if (f == "proc/stat")
            EXPECT_FALSE(s.cpu);
        else if (f == "proc/meminfo")
            EXPECT_EQ(p.memory, "mem --");
        else if (f == "proc/uptime")
            EXPECT_EQ(p.uptime, "up --");
        else
            EXPECT_EQ(p.temp, "temp --");
    }
    const Sample none = sample(scratch_dir("empty"));
    const PageText p = page_text(none, std::nullopt, 0);
    EXPECT_EQ(p.host, "(no host name)");
    EXPECT_EQ(p.temp, "temp --");
    EXPECT_EQ(p.uptime, "up --");
}

TEST(StatsSystemTest, CpuUseIsTheBusyShareBetweenTwoReadings)
{
    // Readings are {busy, total}: 50 more busy ticks out of 200 more in total make 25%.
    EXPECT_DOUBLE_EQ(*cpu_percent({100, 1000}, {150, 1200}), 25.0);
    EXPECT_DOUBLE_EQ(*cpu_percent({100, 1000}, {300, 1200}), 100.0);
    // Equal totals would mean dividing by zero, so the result is empty rather than 0%.
    EXPECT_FALSE(cpu_percent({100, 1000}, {100, 1000})); // no time passed (fixed files)
    EXPECT_FALSE(cpu_percent({100, 1000}, {90, 1100}));  // a counter went back
}

TEST(StatsSystemTest, AddressesOfTheInterfacesThatAreUpIPv4First)
{
    sockaddr_in v4a{}, v4b{}, v4lo{};
    sockaddr_in6 v6{}, v6link{};
    v4a.sin_family = v4b.sin_family = v4lo.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.20", &v4a.sin_addr);
    inet_pton(AF_INET, "10.0.0.7", &v4b.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &v4lo.sin_addr);
    v6.sin6_family = v6link.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::5", &v6.sin6_addr);
    inet_pton(AF_INET6, "fe80::1", &v6link.sin6_addr);
    char eth0[] = "eth0", wlan0[] = "wlan0", lo[] = "lo", usb0[] = "usb0";
    ifaddrs list[6] = {};
    // Fills one node of the list by hand, in the field order of ifaddrs, and chains it to the
    // next; the sixth ends the list with a null pointer.
    const auto link = [&](int i, char *name, unsigned flags, void *addr) {
        list[i] = {i + 1 < 6 ? &list[i + 1] : nullptr, name, flags, static_cast<sockaddr *>(addr), nullptr, {}, nullptr};
    };
    link(0, lo, IFF_UP | IFF_LOOPBACK, &v4lo);
    link(1, eth0, IFF_UP, &v6link);
    link(2, eth0, IFF_UP, &v6);
    link(3, wlan0, IFF_UP, &v4a);
    link(4, usb0, 0, &v4b); // down
    // An interface can be listed without an address, so the pointer has to be checked before its
    // family is read.
    link(5, usb0, IFF_UP, nullptr);
    // Loopback, the link-local fe80::1 and the interface that is down drop out. The IPv6 address
    // comes earlier in the list, so the order here shows the sorting.
    EXPECT_EQ(addresses_of(list), (std::vector<std::string>{"192.168.1.20", "2001:db8::5"}));

    Sample s;
    s.addresses = {"1.1.1.1", "2.2.2.2", "3.3.3.3"};
    EXPECT_EQ(page_text(s, {}, 0).addresses, (std::vector<std::string>{"1.1.1.1", "2.2.2.2"}));
    s.addresses.clear();
    EXPECT_EQ(page_text(s, {}, 0).addresses, std::vector<std::string>{"no network"});
}

TEST(StatsPageTest, SizesAndFiguresInAFewCharacters)
{
    // Below 10 a size has one decimal, from 10 on none. 1000K would take four digits, so it moves
    // up a unit: 1000 / 1024 = 0.98, shown as 1.0M.
    const std::pair<uint64_t, const char *> sizes[] = {
        {0, "0.0K"}, {512 * 1024, "512K"}, {1000 * 1024, "1.0M"}, {924ull << 20, "924M"},
        {(31ull << 30) / 10, "3.1G"}, {29ull << 30, "29G"}, {2ull << 40, "2.0T"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(size_text(bytes), text) << bytes;

    Sample s;
    s.load1 = 12.345;
    s.uptime_s = 59;
    s.disk = Disk{100ull << 30, 50ull << 30, 25ull << 30}; // a fifth kept for root, as df counts
    s.memory = Memory{1000, 1000};
    const PageText p = page_text(s, 99.6, 23 * 3600 + 59 * 60 + 59);
    EXPECT_EQ(p.load_cpu, "load 12.3 cpu 100%");
    EXPECT_EQ(p.uptime, "up 00:00");
    // 50G used is measured against used plus available, 50 / (50 + 25) = 66.7%; against the whole
    // disk it would be 50%.
    EXPECT_EQ(p.disk, "disk 67% of 100G");
    EXPECT_EQ(p.memory, "mem 0% of 1.0M");
    EXPECT_EQ(p.time, "23:59:59");
}

TEST(StatsCareTest, TimesOfDayAndWindows)
{
    // -1 stands for a refused text. Fields need exactly two digits, and 24:00 is not another name
    // for midnight.
    const std::pair<const char *, int> times[] = {
        {"00:00", 0}, {"23:59", 86340}, {"07:30:15", 27015}, {"23:59:59", 86399},
        {"24:00", -1}, {"7:30", -1}, {"07:60", -1}, {"07:30:60", -1}, {"07-30", -1}, {"07:30:", -1}, {"", -1},
    };
    for (const auto &[text, seconds] : times)
        EXPECT_EQ(parse_time_of_day(text).value_or(-1), seconds) << text;

    // Equal ends are refused, since they could mean no time at all or the whole day. Window ends
    // take no seconds.
    for (const char *bad : {"22:00-22:00", "22:00", "22:00-6:00", "22:00_06:00", "22:00-06:00:00", "25:00-06:00"})
        EXPECT_FALSE(parse_window(bad)) << bad;

    // The night window starts later than it ends, so it runs past midnight. Both kinds include
    // their start and leave out their end.
    const Window day = *parse_window("08:00-18:30"), night = *parse_window("22:00-06:00");
    const std::tuple<const Window *, const char *, bool> inside[] = {
        {&day, "07:59:59", false}, {&day, "08:00", true}, {&day, "18:29:59", true}, {&day, "18:30", false},
        {&night, "21:59:59", false}, {&night, "22:00", true}, {&night, "00:00", true}, {&night, "05:59:59", true},
        {&night, "06:00", false}, {&night, "12:00", false},
    };
    for (const auto &[w, t, in] : inside)
        EXPECT_EQ(w->contains(*parse_time_of_day(t)), in) << w->start << "-" << w->end << " at " << t;
}

TEST(StatsCareTest, BlankWinsOverDimWhichTakesAQuarterOfTheContrast)
{
    // The blank window lies inside the dim one, so 02:00 falls in both and shows which wins.
    const auto dim = parse_window("22:00-07:00"), blank = parse_window("01:00-05:00");
    EXPECT_EQ(look_at(12 * 3600, 128, dim, blank), (Look{true, 128}));
    EXPECT_EQ(look_at(23 * 3600, 128, dim, blank), (Look{true, 32}));
    // The quarter is a whole-number division: 255 / 4 gives 63.
    EXPECT_EQ(look_at(23 * 3600, 255, dim, blank), (Look{true, 63}));
    EXPECT_EQ(look_at(2 * 3600, 128, dim, blank), (Look{false, 128}));
    EXPECT_EQ(look_at(2 * 3600, 128, std::nullopt, std::nullopt), (Look{true, 128}));
}

TEST(StatsCareTest, ThePageMovesAPixelAtATimeInACycleOfFour)
{
    const uint64_t minute = 60000000;
    // Each step changes one axis by one pixel. The step is the count of full periods modulo four:
    // 25 minutes make five periods, so step 1 again.
    const std::pair<uint64_t, Shift> steps[] = {
        {0, {0, 0}}, {5 * minute - 1, {0, 0}}, {5 * minute, {1, 0}}, {10 * minute, {1, 1}},
        {15 * minute, {0, 1}}, {20 * minute, {0, 0}}, {25 * minute + 1, {1, 0}},
    };
    for (const auto &[t, shift] : steps)
        EXPECT_EQ(shift_after(t, 5), shift) << t / minute << " minutes";
    // A period of 0 turns the shift off, and must not be divided by.
    EXPECT_EQ(shift_after(1000 * minute, 0), (Shift{0, 0}));

    // The time of day carried on by the board's clock, past midnight.
    const DayClock clock{23 * 3600 + 59 * 60 + 58, 5000000};
    EXPECT_EQ(clock.at(5000000), 86398);
    EXPECT_EQ(clock.at(7000000), 0);
    // Three whole days cancel out, leaving one second after 23:59:58. The ull suffix matters: the
    // product does not fit in 32 bits.
    EXPECT_EQ(clock.at(5000000 + 3ull * 86400 * 1000000 + 1000000), 86399);
}

TEST(StatsOptionsTest, UsageErrorsAndValues)
{
    // Puts a program name in front, as argv[0] would be, so each list below holds just the
    // arguments.
    const auto parse = [](std::vector<const char *> args) {
        args.insert(args.begin(), "ostrel-stats");
        return parse_options(static_cast<int>(args.size()), args.data());
    };
    const std::pair<std::vector<const char *>, const char *> errors[] = {
        {{"--interval", "0"}, "--interval needs seconds above 0, up to 86400, not '0'"},
        {{"--interval", "1.5s"}, "--interval needs seconds above 0, up to 86400, not '1.5s'"},
        {{"--interval", "1.0000001"}, "--interval needs seconds above 0, up to 86400, not '1.0000001'"},
        {{"--interval"}, "--interval needs a value"},
        {{"--shift-minutes", "-1"}, "--shift-minutes needs a whole number of minutes from 0 to 1440, not '-1'"},
        {{"--dim", "07:00-07:00"}, "--dim needs a window HH:MM-HH:MM whose ends differ, not '07:00-07:00'"},
        {{"--now", "25:00"}, "--now needs a time of day HH:MM or HH:MM:SS, not '25:00'"},
        {{"--contrast", "256"}, "--contrast needs a whole number from 0 to 255, not '256'"},
        {{"--address", "0x78"}, "--address needs 0x3C or 0x3D, not '0x78'"},
        {{"--rotate", "45"}, "--rotate needs 0, 90, 180 or 270, not '45'"},
        {{"--invert=1"}, "--invert takes no value"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"status"}, "no arguments besides options, not 'status'"},
    };
    for (const auto &[args, error] : errors)
        EXPECT_EQ(parse(args).error, error) << args[0];

    // Mixes the "--name=value" and "--name value" forms, which must give the same result.
    const Parsed p = parse({"--interval=0.25", "--shift-minutes", "0", "--dim", "22:00-07:00", "--blank",
                            "01:00-05:00", "--root", "/tmp/x//", "--now", "06:59:30", "--contrast", "200", "--bus",
                            "spi", "--config", "/etc/p.conf"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.interval_us, 250000u);
    EXPECT_EQ(p.options.shift_minutes, 0);
    EXPECT_EQ(p.options.dim->start, 22 * 3600);
    EXPECT_EQ(p.options.blank->end, 5 * 3600);
    // Both trailing slashes are dropped.
    EXPECT_EQ(p.options.root, "/tmp/x");
    EXPECT_EQ(p.options.now, 6 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(p.options.panel.config, "/etc/p.conf");
    // Panel options are kept as text, in the order given, while --config has a field of its own.
    EXPECT_EQ(p.options.panel.settings,
              (std::vector<std::pair<std::string, std::string>>{{"contrast", "200"}, {"bus", "spi"}}));
    EXPECT_TRUE(parse({"--bogus", "-h"}).error.size() > 0); // the first problem wins
    // The other way round, help comes first and is set although an unknown option follows.
    EXPECT_TRUE(parse({"--help", "--bogus"}).options.help);
}
