// The simulated board's settings, as a user sets them: environment variables
// of a process.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "picture_file.h"
#include "probe_pictures.h"
#include "run_process.h"

namespace {

const Env kBase = {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}};

ProcessResult probe(Env extra)
{
    Env env = kBase;
    env.insert(env.end(), extra.begin(), extra.end());
    return run_process({SIM_PROBE}, env);
}

} // namespace

TEST(SimSettingsTest, MalformedValueStopsAtTheFirstCallNamingTheVariable)
{
    const std::pair<const char *, const char *> cases[] = {
        {"OSTREL_SIM_CLOCK", "fast"},       {"OSTREL_SIM_I2C_HZ", "100k"},  {"OSTREL_SIM_I2C_HZ", "-1"},
        {"OSTREL_SIM_SNAPSHOT", "x.jpg"},   {"OSTREL_SIM_SCALE", "0"},      {"OSTREL_SIM_SCALE", "3x"},
        {"OSTREL_SIM_STATS", "yes"},        {"OSTREL_SIM_VIEW", "gui"},     {"OSTREL_SIM_FAIL", "everything"},
        {"OSTREL_SIM_TRACE", ""},           {"OSTREL_SIM_FRAMES", ""},
    };
    for (auto [name, value] : cases) {
        const ProcessResult r = probe({{name, value}});
        EXPECT_EQ(r.status, 2) << name << "=" << value;
        EXPECT_EQ(r.out, "") << name << ": the board must not act";
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(SimSettingsTest, SnapshotAndFramesShowWhatTheGlassShowed)
{
    const std::string dir = scratch_dir("pictures");
    const ProcessResult r = probe({{"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}, {"OSTREL_SIM_FRAMES", dir + "/frames"}});
    ASSERT_EQ(r.status, 0) << r.err;
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g));
    EXPECT_EQ(g.lit, probe_glass(2).lit);
    for (int n = 1; n <= 2; n++) {
        char name[32];
        snprintf(name, sizeof name, "/frames/%06d.pbm", n);
        ASSERT_TRUE(sim::read_pbm(dir + name, g)) << name;
        EXPECT_EQ(g.lit, probe_glass(n).lit) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/frames/000003.pbm"));
    // Nothing is left behind from the atomic replacement.
    for (const auto &e : std::filesystem::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "glass.pbm" || e.path().filename() == "frames") << e.path();
}

TEST(SimSettingsTest, PngSnapshotIsEnlarged)
{
    const std::string dir = scratch_dir("png");
    const ProcessResult r = probe({{"OSTREL_SIM_SNAPSHOT", dir + "/glass.png"}, {"OSTREL_SIM_SCALE", "3"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = read_file(dir + "/glass.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 384u); // IHDR width
    EXPECT_EQ(be32(20), 384u); // IHDR height
}

TEST(SimSettingsTest, StatsLineOnceForCloseAndExit)
{
    for (auto [hz, bus] : {std::pair<const char *, const char *>{"100000", "1344.4"}, {"400000", "336.1"}}) {
        const ProcessResult r = probe({{"OSTREL_SIM_STATS", "1"}, {"OSTREL_SIM_I2C_HZ", hz}});
        ASSERT_EQ(r.status, 0) << r.err;
        // 26 commands of the start-up and two frames of 2305 writes, two bytes each.
        EXPECT_EQ(r.err, std::string("sim: 4636 i2c writes, 9272 payload bytes, 134444 wire bits, ") + bus +
                             " ms bus time at " + hz + " Hz, 2 pictures\n");
    }
}

TEST(SimSettingsTest, TraceFileHasEveryCallInOrder)
{
    const std::string dir = scratch_dir("trace");
    const ProcessResult r = probe({{"OSTREL_SIM_TRACE", dir + "/trace"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = read_file(dir + "/trace");
    EXPECT_EQ(trace.rfind("init 1\nfsel 8 out\nfsel 27 out\nfsel 25 out\nwrite 25 0\nwrite 8 0\ni2c-begin 1\ni2c-addr 3c\n"
                          "write 27 1\ndelay 100\n",
                          0),
              0u)
        << trace.substr(0, 200);
    const std::string tail = " ack\ndelay 10\nspi-end\ni2c-end\nclose\n";
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 8 + 6 + 26 + 1 + 2 * 2306 + 3); // start-up, reset, init, delay 200, frames, shut-down
}

TEST(SimSettingsTest, FaultSettings)
{
    ProcessResult r = probe({{"OSTREL_SIM_FAIL", "init"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bcm2835 init failed  !!! \r\n");
    r = probe({{"OSTREL_SIM_FAIL", "i2c-begin"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    const std::string dir = scratch_dir("nopanel");
    r = probe({{"OSTREL_SIM_FAIL", "no-panel"}, {"OSTREL_SIM_SNAPSHOT", dir + "/g.pbm"}});
    EXPECT_EQ(r.status, 0);
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/g.pbm", g));
    EXPECT_EQ(g.lit, sim::Glass{}.lit);
}
