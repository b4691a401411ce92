// The simulated board's settings, as a user sets them: environment variables
// of a process.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "call_counts.h"
#include "gif_decode.h"
#include "picture_file.h"
#include "probe_pictures.h"
#include "run_process.h"

namespace {

const Env kBase = {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}};

// extra comes after kBase, and some tests name a variable that kBase sets too, such as
// OSTREL_SIM_VIEW=window after none. They rely on the later entry being the one the probe sees.
// mode becomes argv[1], and a null mode passes no argument at all.
ProcessResult probe(Env extra, const char *mode = nullptr)
{
    Env env = kBase;
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv{SIM_PROBE};
    if (mode)
        argv.push_back(mode);
    return run_process(argv, env);
}

// Pictures 1 and 2 of the probe as numbered frames in dir.
void expect_probe_frames(const std::string &dir)
{
    sim::Glass g;
    for (int n = 1; n <= 2; n++) {
        char name[32];
        snprintf(name, sizeof name, "/%06d.pbm", n);
        ASSERT_TRUE(sim::read_pbm(dir + name, g)) << name;
        EXPECT_EQ(g.lit, probe_glass(n).lit) << name;
    }
}

} // namespace

TEST(SimSettingsTest, MalformedValueStopsAtTheFirstCallNamingTheVariable)
{
    // The values go wrong in different ways: 100k has letters after the number, nack:5-3 runs
    // backwards, nack:2- has no end, nack:0 names a write before the first (writes count from 1),
    // and com=1, stops at a comma.
    const std::pair<const char *, const char *> cases[] = {
        {"OSTREL_SIM_CLOCK", "fast"},       {"OSTREL_SIM_I2C_HZ", "100k"},  {"OSTREL_SIM_I2C_HZ", "-1"},
        {"OSTREL_SIM_SNAPSHOT", "x.jpg"},   {"OSTREL_SIM_SCALE", "0"},      {"OSTREL_SIM_SCALE", "3x"},
        {"OSTREL_SIM_STATS", "yes"},        {"OSTREL_SIM_VIEW", "gui"},     {"OSTREL_SIM_FAIL", "everything"},
        {"OSTREL_SIM_TRACE", ""},           {"OSTREL_SIM_FRAMES", ""},      {"OSTREL_SIM_FAIL", "nack:0"},
        {"OSTREL_SIM_FAIL", "nack:5-3"},    {"OSTREL_SIM_FAIL", "nack:2-"}, {"OSTREL_SIM_SIGINT_AT", "0"},
        {"OSTREL_SIM_SIGINT_AT", "picture:0"}, {"OSTREL_SIM_SIGINT_AT", "ms:"}, {"OSTREL_SIM_SIGINT_AT", "frame:3"},
        {"OSTREL_SIM_PANEL", "usb"},
        {"OSTREL_SIM_RECORD", "run.png"},  {"OSTREL_SIM_PI", "5"},       {"OSTREL_SIM_PINS", "alt3"},
        {"OSTREL_SIM_MODULE", ""},          {"OSTREL_SIM_MODULE", "address=0x78"}, {"OSTREL_SIM_MODULE", "com=128"},
        {"OSTREL_SIM_MODULE", "mirror=z"},  {"OSTREL_SIM_MODULE", "com"},          {"OSTREL_SIM_MODULE", "com=1,"},
        {"OSTREL_SIM_MODULE", "bus=spi"},   {"OSTREL_SIM_MODULE2", "rst=54"},      {"OSTREL_SIM_MODULE2", "bus=usb"},
        {"OSTREL_SIM_MODULE2", "cs=8"},     {"OSTREL_SIM_MODULE2", "colour=red"},
    };
    for (auto [name, value] : cases) {
        const ProcessResult r = probe({{name, value}});
        EXPECT_EQ(r.status, 2) << name << "=" << value;
        // The probe prints its start-up lines as soon as the board is initialised, so empty output
        // shows that the value was refused before that.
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
    expect_probe_frames(dir + "/frames");
    // Two pictures were drawn; a third file would mean that the shut-down, or a half-drawn
    // picture, had been counted as one.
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
    // A PNG has 8 bytes of signature, then 4 of length and 4 of type, so the width starts at byte
    // 16 and the height at 20. Each byte goes through uint8_t because char may be signed: 128 * 3
    // = 384 is 00 00 01 80, and 0x80 as a negative char would fill the upper bits with ones.
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 384u); // IHDR width
    EXPECT_EQ(be32(20), 384u); // IHDR height
}

TEST(SimSettingsTest, StatsLineOnceForCloseAndExit)
{
    // The element type is taken from the first pair, which is why only that one spells it out. A
    // write of two bytes costs 29 wire bits: three bytes with the address, 9 bits each with the
    // acknowledgement, plus start and stop. 4636 * 29 = 134444 bits, which is 1344.4 ms at 100 kHz
    // and 336.1 ms at 400 kHz.
    for (auto [hz, bus] : {std::pair<const char *, const char *>{"100000", "1344.4"}, {"400000", "336.1"}}) {
        const ProcessResult r = probe({{"OSTREL_SIM_STATS", "1"}, {"OSTREL_SIM_I2C_HZ", hz}});
        ASSERT_EQ(r.status, 0) << r.err;
        // 26 commands of the start-up and two frames of 2305 writes, two bytes each.
        EXPECT_EQ(r.err, std::string("sim: 4636 i2c writes, 9272 payload bytes, 134444 wire bits, ") + bus +
                             " ms bus time at " + hz + " Hz, 2 pictures\n");
    }
}

// A program that ends right after drawing still has its picture; one that
// sets the bus clock has its bus time counted at each rate in force.
TEST(SimSettingsTest, PicturesSettleAtTimerReadsAndExitAndBusTimeFollowsTheClock)
{
    const std::string dir = scratch_dir("fast");
    const ProcessResult r = probe({{"OSTREL_SIM_FRAMES", dir}, {"OSTREL_SIM_STATS", "1"}}, "fast");
    ASSERT_EQ(r.status, 0) << r.err;
    // DEV_Time_us() between the two drawings settles picture 1; without it the delta would be
    // drawn over that picture before it was saved. Picture 2 is settled by the exit alone.
    expect_probe_frames(dir);
    // m keeps iterators into r.err, so r has to outlive it.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.err, m,
                                 std::regex("sim: (\\d+) i2c writes, \\d+ payload bytes, (\\d+) wire bits, "
                                            "([0-9.]+) ms bus time at 400641 Hz, 2 pictures\n")))
        << r.err;
    // The 26 commands of the start-up at 100 kHz, the rest at 400641 Hz.
    const double wire_bits = std::stod(m[2]);
    // 754 is 26 start-up writes of 29 bits, 7.54 ms at 100 kHz. The probe asks for 400000 Hz, and
    // the line reports the rate the board runs at, 400641.
    const double bus_ms = 754 * 1000.0 / 100000 + (wire_bits - 754) * 1000.0 / 400641;
    // The line gives one decimal, so rounding alone can move the figure by 0.05.
    EXPECT_NEAR(std::stod(m[3]), bus_ms, 0.05);
    // 58 covers the start-up and two writes for each of the burst's 16 pages; anything above it
    // came from the delta.
    EXPECT_GT(std::stoi(m[1]), 26 + 32) << "a burst, then a delta";
}

// Strapped for SPI the module shows the pictures it is sent over SPI, and
// the statistics line adds the SPI master's figures: each byte 8 clocks at
// the rate in force.
TEST(SimSettingsTest, PanelOnSpiAndItsFiguresInTheStatisticsLine)
{
    const std::string dir = scratch_dir("spi");
    const ProcessResult r = probe({{"OSTREL_SIM_PANEL", "spi"}, {"OSTREL_SIM_FRAMES", dir}, {"OSTREL_SIM_STATS", "1"}},
                                  "spi");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_probe_frames(dir);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.err, m,
                                 std::regex("sim: 0 i2c writes, 0 payload bytes, 0 wire bits, 0.0 ms bus time at 100000 "
                                            "Hz, 2 pictures, (\\d+) spi writes, (\\d+) spi bytes, ([0-9.]+) ms spi "
                                            "time at 8333333 Hz\n")))
        << r.err;
    // The 26 commands of the start-up, a write each, at 4 MHz; a burst of 16
    // pages of 3 commands and 128 bytes, and the delta, at 8 MHz.
    const double bytes = std::stod(m[2]);
    // An SPI byte is 8 clocks with no address or acknowledge bit, and each start-up command is one
    // byte: 26 * 8 = 208 clocks, about 0.05 ms. The rest is charged at the faster rate.
    const double spi_ms = 26 * 8 * 1000.0 / 4032258 + (bytes - 26) * 8 * 1000.0 / 8333333;
    EXPECT_NEAR(std::stod(m[3]), spi_ms, 0.05);
    EXPECT_GT(std::stoi(m[1]), 26 + 32);
    EXPECT_GT(bytes, 26 + 16 * 131);

    // Strapped for I2C, nothing answers on SPI.
    const ProcessResult i2c = probe({{"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}}, "spi");
    ASSERT_EQ(i2c.status, 0) << i2c.err;
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g));
    EXPECT_EQ(g.lit, sim::Glass{}.lit);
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
    // Starts with the end of the last write, so picture 2 is fully sent and waited for before the
    // shut-down begins.
    const std::string tail = " ack\ndelay 10\nspi-end\ni2c-end\npin-function 8 ALT0\nclose\n";
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
    // Start-up, the panel's initialisation, two frames and their waits, shut-down.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'),
              calls::kDeviceStart + calls::kPanelInit + 2 * (calls::kFrame + 1) + calls::kDeviceExitLines);
}

TEST(SimSettingsTest, FaultSettings)
{
    ProcessResult r = probe({{"OSTREL_SIM_FAIL", "init"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bcm2835 init failed  !!! \r\n");
    r = probe({{"OSTREL_SIM_FAIL", "i2c-begin"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    // I2C writes 30 to 31 refused: the first frame's first two data bytes.
    const std::string nack = scratch_dir("nack");
    // The start-up takes writes 1 to 26, and three more come before the first frame's data, so the
    // data starts at 30.
    r = probe({{"OSTREL_SIM_FAIL", "nack:30-31"}, {"OSTREL_SIM_TRACE", nack + "/trace"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "the panel does not answer at 0x3C: check its wiring and its I2C setting\n");
    std::istringstream trace(read_file(nack + "/trace"));
    std::vector<int> refused;
    // Counts i2c-write lines from 1, as the setting does. The && lets only those lines reach
    // ++writes, and the comma then makes the nack ending the condition.
    int writes = 0;
    for (std::string line; std::getline(trace, line);)
        if (line.rfind("i2c-write", 0) == 0 && (++writes, line.ends_with(" nack")))
            refused.push_back(writes);
    EXPECT_EQ(refused, (std::vector<int>{30, 31}));
    const std::string dir = scratch_dir("nopanel");
    r = probe({{"OSTREL_SIM_FAIL", "no-panel"}, {"OSTREL_SIM_SNAPSHOT", dir + "/g.pbm"}});
    EXPECT_EQ(r.status, 0);
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/g.pbm", g));
    EXPECT_EQ(g.lit, sim::Glass{}.lit);
}

// The file is drawn at twice the size, 256 for 128, and decode_gif is told the same 2 so that its
// glass can be compared with the probe's. One frame is 2305 writes of 29 bits, 66845 bits or
// 668.45 ms; with the 10 ms wait that is 678.45 ms, about 68 in the GIF's hundredths of a second.
TEST(SimSettingsTest, RecordingShowsEachPictureForTheBoardsTimeUntilTheNext)
{
    const std::string dir = scratch_dir("record");
    const ProcessResult r = probe({{"OSTREL_SIM_RECORD", dir + "/run.gif"}, {"OSTREL_SIM_SCALE", "2"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedGif gif = decode_gif(dir + "/run.gif", 2);
    EXPECT_EQ(gif.width, 256);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].glass.lit, probe_glass(1).lit);
    EXPECT_EQ(gif.frames[1].glass.lit, probe_glass(2).lit);
    // Picture 1 stays through its 10 ms wait and the 668.45 ms of the second
    // frame on a 100 kHz bus; picture 2 through its own wait, the shortest
    // showing a GIF has.
    EXPECT_NEAR(gif.frames[0].delay_cs, 68, 1);
    EXPECT_EQ(gif.frames[1].delay_cs, 2);
}

TEST(SimSettingsTest, WindowViewWithAndWithoutADisplay)
{
    // SDL's dummy driver stands in for a display.
    ProcessResult r = probe({{"OSTREL_SIM_VIEW", "window"}, {"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // No display at all: one line, and the program runs as it would.
    r = probe({{"OSTREL_SIM_VIEW", "window"}, {"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    // A view that cannot open is no failure: the status stays 0, where an output file that cannot
    // be written gives 2.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "bcm2835 init success !!! \r\nUSE_IIC\r\n");
    EXPECT_EQ(r.err, "sim: no window for the view: neither DISPLAY nor WAYLAND_DISPLAY is set; the program runs "
                     "without it\n");
}

TEST(SimSettingsTest, AllOutputsAtOnce)
{
    const std::string dir = scratch_dir("all");
    const ProcessResult r = probe({{"OSTREL_SIM_TRACE", dir + "/trace"},
                                   {"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"},
                                   {"OSTREL_SIM_FRAMES", dir + "/frames"},
                                   {"OSTREL_SIM_RECORD", dir + "/run.gif"},
                                   {"OSTREL_SIM_STATS", "1"},
                                   {"OSTREL_SIM_VIEW", "window"},
                                   {"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = read_file(dir + "/trace");
    // The same count as with the trace alone: the other outputs add no calls of their own to it.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'),
              calls::kDeviceStart + calls::kPanelInit + 2 * (calls::kFrame + 1) + calls::kDeviceExitLines);
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g));
    EXPECT_EQ(g.lit, probe_glass(2).lit);
    for (int n = 1; n <= 2; n++) {
        ASSERT_TRUE(sim::read_pbm(dir + "/frames/00000" + std::to_string(n) + ".pbm", g));
        EXPECT_EQ(g.lit, probe_glass(n).lit);
    }
    EXPECT_EQ(decode_gif(dir + "/run.gif", 1).frames.size(), 2u);
    // The bus figures equal those of a run with the statistics alone, and the window adds no line.
    EXPECT_EQ(r.err, "sim: 4636 i2c writes, 9272 payload bytes, 134444 wire bits, 1344.4 ms bus time at 100000 Hz, "
                     "2 pictures\n");
}
