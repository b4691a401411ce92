// Programs on the panel API as users run them: a program of their own (the
// probe), main and ostrel-play with configuration files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "board_interface.h"
#include "panel_images.h"
#include "picture_file.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

// No configuration file anywhere but where a test puts one.
Env isolated(const std::string &dir, Env extra = {})
{
    // The empty OSTREL_CONFIG and the two directories under dir keep the user's own settings out
    // of the run. The extras go last, and tests pass names that are already in this list, such as
    // OSTREL_CONFIG, so they count on the later entry of a name to win.
    Env env = {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}, {"OSTREL_CONFIG", ""},
               {"XDG_CONFIG_HOME", dir + "/xdg"}, {"HOME", dir + "/home"}};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::string write_text(const std::string &path, const std::string &text)
{
    // The tests name files in directories that do not exist yet, such as home/.config/ostrel, so
    // the parents are made first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
}

sim::Glass pbm(const std::string &path)
{
    sim::Glass g;
    // EXPECT and not ASSERT, since ASSERT cannot leave a function that returns a value. After a
    // failed read the test goes on with the glass as it stands and reports the path.
    EXPECT_TRUE(sim::read_pbm(path, g)) << path;
    return g;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool ends_with(const std::string &s, const std::string &tail)
{
    // The length is checked first: for a line shorter than the tail the subtraction would wrap
    // round, and compare would throw for a position beyond the end.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The bus line is missing on purpose: the test adds "bus = i2c" or "bus = spi", so one text serves
// both runs. Pins 22, 24 and 7 are the ones its trace patterns look for.
const char kSecond[] = "address = 0x3D\nrst_pin = 22\ndc_pin = 24\ncs_pin = 7\nkeep_on_exit = 1\n";

} // namespace

// Nothing on standard output or standard error, the board's own lines
// included, whether the start-up works or fails, on every board built in.
TEST(PanelProgramsTest, AProgramOnThePanelApiWritesNothing)
{
    // The probe is run without arguments, so it opens one panel with the default settings, whose
    // board name is empty; the board then comes from OSTREL_BOARD.
    const std::string dir = scratch_dir("quiet");
    struct Case {
        Env env;
        int status;
    };
    // The board is the first variable of each case and the failure, if there is one, the last. The
    // label built in the loop below relies on that order.
    std::vector<Case> cases = {
        {{{"OSTREL_BOARD", "sim"}}, 0},
        {{{"OSTREL_BOARD", "sim"}, {"OSTREL_SIM_FAIL", "init"}}, 1},
        {{{"OSTREL_BOARD", "sim"}, {"OSTREL_SIM_FAIL", "i2c-begin"}}, 1},
        {{{"OSTREL_BOARD", "sim"}, {"OSTREL_SIM_FAIL", "no-panel"}}, 1},
        {{{"OSTREL_BOARD", "sim"}, {"OSTREL_SIM_FAIL", "nack:3"}}, 1},
        {{{"OSTREL_BOARD", "nosuch"}}, 1},
    };
    // The other boards, off a Pi: their start-up fails, quietly.
    std::istringstream names(ostrel::board::built_in_boards());
    // Splits the list at its commas and drops the leading blanks, so "sim, linux" gives "sim" and
    // "linux". The simulator is left out, as its cases are above.
    for (std::string name; std::getline(names, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        if (name != "sim")
            cases.push_back({{{"OSTREL_BOARD", name}}, -1});
    }
    for (const Case &c : cases) {
        // The status shows which way the start-up went. The two output checks below hold for every
        // case, the failing ones included.
        const ProcessResult r = run_process({PANEL_PROBE}, isolated(dir, c.env));
        const std::string what = c.env.front().second + (c.env.size() > 1 ? " " + c.env.back().second : "");
        // A status of -1 in the table means that either 0 or 1 will do, as a real board's start-up
        // depends on the machine. A crash or any other status still fails.
        if (c.status >= 0)
            EXPECT_EQ(r.status, c.status) << what;
        else
            EXPECT_TRUE(r.status == 0 || r.status == 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST(PanelProgramsTest, TheSecondModulesPicturesAndTraceLinesAreItsOwn)
{
    // The first module stays on I2C in both rounds and the second changes bus. With "i2c" they
    // share one bus and differ by address; with "spi" the second has a bus to itself.
    for (const char *bus : {"i2c", "spi"}) {
        const std::string dir = scratch_dir(std::string("second-") + bus);
        const std::string conf2 = write_text(dir + "/second.conf", std::string(kSecond) + "bus = " + bus + "\n");
        const std::string conf1 = write_text(dir + "/first.conf", "keep_on_exit = 1\n");
        // The probe shows random_image(1) on the handle of its first file and random_image(2) on
        // that of the second, so the order of the two arguments decides which picture belongs to
        // which module. The simulator gets one name for each output and puts "-2" into it for the
        // second module: glass-2.pbm, frames-2/, demo-2.gif.
        const ProcessResult r = run_process(
            {PANEL_PROBE, conf1, conf2},
            isolated(dir, {{"OSTREL_SIM_MODULE2", std::string("bus=") + bus}, {"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"},
                           {"OSTREL_SIM_FRAMES", dir + "/frames/"}, {"OSTREL_SIM_RECORD", dir + "/demo.gif"},
                           {"OSTREL_SIM_TRACE", dir + "/trace"}}));
        ASSERT_EQ(r.status, 0) << bus << ": " << r.err;
        EXPECT_TRUE(lit_equal(pbm(dir + "/glass.pbm"), expected_glass(random_image(1)))) << bus;
        EXPECT_TRUE(lit_equal(pbm(dir + "/glass-2.pbm"), expected_glass(random_image(2)))) << bus;
        EXPECT_TRUE(lit_equal(pbm(dir + "/frames/000001.pbm"), expected_glass(random_image(1)))) << bus;
        EXPECT_TRUE(lit_equal(pbm(dir + "/frames-2/000001.pbm"), expected_glass(random_image(2)))) << bus;
        EXPECT_FALSE(fs::exists(dir + "/frames-2/000002.pbm")) << bus << ": one picture on the second";
        EXPECT_TRUE(fs::exists(dir + "/demo.gif")) << bus;
        EXPECT_TRUE(fs::exists(dir + "/demo-2.gif")) << bus;
        // Kept lit to the end, the snapshots show the pictures as they were.
        // Every line the second module or its bus device caused is tagged,
        // none of the first's.
        const std::vector<std::string> trace = lines_of(read_file(dir + "/trace"));
        ASSERT_FALSE(trace.empty());
        bool second = false; // the I2C master addresses the second module
        int tagged_writes = 0;
        // Two modules can share the I2C bus, and a write line does not name its address. The loop
        // therefore remembers whether the last i2c-addr line was tagged and expects the writes
        // after it to agree.
        for (const std::string &line : trace) {
            const bool tagged = ends_with(line, " [2]");
            if (line.rfind("i2c-addr", 0) == 0)
                second = tagged;
            const bool bus_write = line.rfind("i2c-write", 0) == 0 || line.rfind("spi-write", 0) == 0;
            // The patterns are anchored at the start and end in a blank, so "write 22 1" matches
            // and a pin 220 would not. The second set, 27, 25 and 8, holds the default pins that
            // the first module uses.
            const bool pin = std::regex_search(line, std::regex("^(write|fsel|pin-function|lev) (22|24|7) "));
            const bool first_pin = std::regex_search(line, std::regex("^(write|fsel|lev) (27|25|8) "));
            if (line.rfind("i2c-write", 0) == 0) {
                EXPECT_EQ(tagged, second) << line;
            }
            if (line.rfind("spi-write", 0) == 0) {
                EXPECT_TRUE(tagged) << line << ": only the second is on SPI";
            }
            if (pin) {
                EXPECT_TRUE(tagged) << line;
            }
            // Delays and the closing of the board belong to no single module, so like the first
            // module's pins they must carry no tag.
            if (first_pin || line.rfind("delay", 0) == 0 || line == "close") {
                EXPECT_FALSE(tagged) << line;
            }
            // Counts a line only if it is both tagged and a bus write.
            tagged_writes += tagged && bus_write;
        }
        // The checks in the loop hold trivially for a trace with no tagged line, so this makes
        // sure that the second module was really written to.
        EXPECT_GE(tagged_writes, 2) << bus << ": its start-up and its picture";
    }
}

namespace {

// The board's statistics line: I2C writes and payload bytes.
std::pair<long long, long long> i2c_stats(const std::string &err)
{
    // Without a statistics line the result is -1 for both numbers, which no real count equals, so
    // the comparison in the test fails and does not pass on zeros.
    static const std::regex line(R"(sim: (\d+) i2c writes, (\d+) payload bytes)");
    std::smatch m;
    if (!std::regex_search(err, m, line))
        return {-1, -1};
    return {std::stoll(m[1]), std::stoll(m[2])};
}

bool etc_config_exists()
{
    // This path is absolute, so the directories that isolated() swaps cannot hide it. Tests of
    // main's own search are skipped where it exists, as its settings would change their result.
    return fs::exists("/etc/ostrel/panel.conf");
}

// main's first page, to its picture, on a module as the settings describe.
ProcessResult first_page(const std::string &dir, Env env)
{
    // The interrupt at the first picture ends the demo, which would otherwise go on past its first
    // page. The callers expect status 0 from it.
    env.push_back({"OSTREL_SIM_SIGINT_AT", "picture:1"});
    env.push_back({"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"});
    env.push_back({"OSTREL_SIM_STATS", "1"});
    return run_process({MAIN_PROGRAM, "ostrel"}, isolated(dir, env), dir);
}

} // namespace

// The traffic is checked as a number: 26 writes for the initialisation and 2305 for the frame make
// 2331, and at two bytes each 4662 payload bytes. A setting that added or dropped a single command
// would show.
TEST(PanelProgramsTest, MainWithoutAConfigurationFileSendsThePartsTraffic)
{
    if (etc_config_exists())
        GTEST_SKIP() << "/etc/ostrel/panel.conf exists on this machine";
    const std::string dir = scratch_dir("main-plain");
    // A file that is not there is passed over, as none.
    const ProcessResult r = first_page(dir, {{"OSTREL_CONFIG", dir + "/none.conf"}});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 makes this a test of the beginning only. The banner is
    // compared letter by letter, its spelling and line ends included.
    EXPECT_EQ(r.out.rfind("ostrel OLED Moudule\r\nbcm2835 init success !!! \r\nUSE_IIC\r\n", 0), 0u) << r.out;
    // The initialisation and one frame, a two-byte write a byte.
    EXPECT_EQ(i2c_stats(r.err), std::make_pair(26LL + 2305, 2 * (26LL + 2305))) << r.err;
}

TEST(PanelProgramsTest, MainRunsOnAModuleAsSoldWithItsConfigurationFile)
{
    if (etc_config_exists())
        GTEST_SKIP() << "/etc/ostrel/panel.conf exists on this machine";
    // The reference is the page that main draws on a plain module with no settings. The cases
    // below compare with it, so the test needs no copy of what the page looks like.
    const std::string plain_dir = scratch_dir("main-plain");
    ASSERT_EQ(first_page(plain_dir, {}).status, 0);
    const sim::Glass plain = pbm(plain_dir + "/glass.pbm");

    // A module at 0x3D whose glass starts at COM 32, mounted mirrored: wrong
    // without its settings, the same page with them, from each place a
    // configuration file is looked for.
    const Env module = {{"OSTREL_SIM_MODULE", "address=0x3D,com=32,mirror=x"}};
    const std::string settings = "address = 0x3D\noffset = 32\nflip_x = 1\n";
    struct Case {
        const char *where;
        std::string file; // under the scratch directory
        Env env;
    };
    // A leading @ stands for the scratch directory, which is made only inside the loop and so
    // cannot be in the table. The HOME case empties XDG_CONFIG_HOME, so that the search goes on to
    // the .config directory.
    const Case cases[] = {
        {"OSTREL_CONFIG", "/any/name.conf", {{"OSTREL_CONFIG", "@/any/name.conf"}}},
        {"XDG_CONFIG_HOME", "/xdg/ostrel/panel.conf", {}},
        {"HOME", "/home/.config/ostrel/panel.conf", {{"XDG_CONFIG_HOME", ""}}},
    };
    for (const Case &c : cases) {
        const std::string dir = scratch_dir("main-conf");
        write_text(dir + c.file, settings);
        // The case's variables come after the module's, and isolated() puts both behind its own
        // defaults, so an OSTREL_CONFIG given here replaces the empty one.
        Env env = module;
        for (auto [name, value] : c.env)
            env.push_back({name, value[0] == '@' ? dir + value.substr(1) : value});
        const ProcessResult r = first_page(dir, env);
        ASSERT_EQ(r.status, 0) << c.where << ": " << r.out << r.err;
        EXPECT_NE(r.out.find("OLED Init...\r\n"), std::string::npos);
        EXPECT_TRUE(lit_equal(pbm(dir + "/glass.pbm"), plain)) << c.where;
    }
    // The same module without a file: main looks at the default address 0x3C while the module
    // answers at 0x3D, so the page cannot have come out right above without the settings.
    const std::string dir = scratch_dir("main-wrong");
    const ProcessResult r = first_page(dir, module);
    EXPECT_EQ(r.status, 1) << "no panel at 0x3C: the demo cannot start";
}

TEST(PanelProgramsTest, BrokenConfigurationFileIsOneLineAndStatus2)
{
    const std::string dir = scratch_dir("broken");
    const std::string conf = write_text(dir + "/panel.conf", "address = 0x3D\ncolour = red\n");
    // Standard output stays empty, so the fault is found before main prints its banner.
    ProcessResult r = run_process({MAIN_PROGRAM, "ostrel"}, isolated(dir, {{"OSTREL_CONFIG", conf}}), dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, conf + ":2: unknown key 'colour'\n");
    // OSTREL_CONFIG is empty here, so the option is the only source of settings. The player puts
    // its own name before the message; main prints the message bare.
    r = run_process({PLAY_PROGRAM, "--config", conf, "-"}, isolated(dir));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ostrel-play: " + conf + ":2: unknown key 'colour'\n");
    // A file named by --config has to exist. One named by OSTREL_CONFIG may be absent, as main's
    // plain run above shows.
    r = run_process({PLAY_PROGRAM, "--config", dir + "/none.conf", "-"}, isolated(dir));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ostrel-play: " + dir + "/none.conf: No such file or directory\n");
}

TEST(PanelProgramsTest, PlayerTakesTheFileAndItsOptionsWin)
{
    const std::string dir = scratch_dir("play");
    const PanelImage im = random_image(7);
    const std::string stream = dir + "/frame.raw";
    // One raw picture is the whole stream, so what is on the glass at the end is that frame.
    std::ofstream(stream, std::ios::binary).write(reinterpret_cast<const char *>(im.data()), im.size());
    const std::string conf = write_text(dir + "/panel.conf", "rotate = 180\ncontrast = 9\ninvert = 1\n");
    const std::string other = write_text(dir + "/other.conf", "rotate = 90\n");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        Env env;
        int rotate;
        bool invert;
        const char *contrast; // the contrast command as the trace shows it
    };
    // In the start-up commands the contrast byte stands between 81 and 21, so " 81 09 21 " is
    // contrast 9 sent as part of the initialisation. With --contrast 7 the value comes as a write
    // of its own. The third case shows that files are not merged: other.conf sets only rotate, and
    // contrast 0 and no inversion mean that nothing of OSTREL_CONFIG's file was taken.
    const Case cases[] = {
        {"--config", {"--config", conf}, {}, 180, true, " 81 09 21 "},
        {"OSTREL_CONFIG", {}, {{"OSTREL_CONFIG", conf}}, 180, true, " 81 09 21 "},
        {"--config wins over OSTREL_CONFIG", {"--config", other}, {{"OSTREL_CONFIG", conf}}, 90, false, " 81 00 21 "},
        {"--contrast wins", {"--config", conf, "--contrast", "7"}, {}, 180, true, "i2c-write 00 81 07 ack"},
        {"none", {}, {}, 0, false, " 81 00 21 "},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv{PLAY_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("-");
        Env env = c.env;
        env.push_back({"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"});
        env.push_back({"OSTREL_SIM_TRACE", dir + "/trace"});
        // The hook puts the recorded frame on standard input, which the "-" argument reads. If
        // that fails, _exit ends the process at once with 125, and the status check below reports
        // it.
        const ProcessResult r = run_process(argv, isolated(dir, env), "", [stream] {
            const int fd = open(stream.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
                _exit(125);
        });
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        // The two false arguments are the flips, which none of the files sets.
        EXPECT_TRUE(lit_equal(pbm(dir + "/glass.pbm"), expected_glass(im, c.rotate, false, false, c.invert))) << c.what;
        EXPECT_NE(read_file(dir + "/trace").find(c.contrast), std::string::npos) << c.what;
    }
}
