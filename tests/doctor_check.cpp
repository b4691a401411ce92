// ostrel-doctor run as a user runs it, on the simulated board told to be each
// fault a user meets: its FAIL and fix lines, its status, the bus traffic of
// its probes and what its patterns put on the glass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patterns.h"
#include "picture_file.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

// The environment for one run of the program: the simulated board on virtual time with no view,
// and with the config, XDG and home settings turned away from the user's own, so a panel.conf on
// the machine running the tests does not change a result.
Env isolated(const std::string &dir, Env extra = {})
{
    Env env = {{"OSTREL_BOARD", "sim"},         {"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"},
               {"OSTREL_CONFIG", ""},           {"XDG_CONFIG_HOME", dir + "/xdg"}, {"HOME", dir + "/home"}};
    // Extras go last and may repeat a name set above: the board_not_built_in case gives
    // OSTREL_BOARD a second time and expects its own value to count.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Splits at newlines. A newline at the end of the text adds no empty last line, and empty text
// gives no lines.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The line that begins with start, and the fix lines right after it.
std::vector<std::string> check_lines(const std::string &out, const std::string &start)
{
    // Element 0 is the check line whole; the elements after it are its fix lines without their
    // prefix of ten characters, five spaces and "fix: ". rfind(start, 0) == 0 looks at position 0
    // alone, so it is a test for a prefix.
    std::vector<std::string> found;
    for (const std::string &line : lines_of(out)) {
        if (found.empty() && line.rfind(start, 0) == 0)
            found.push_back(line);
        else if (!found.empty() && line.rfind("     fix: ", 0) == 0)
            found.push_back(line.substr(10));
        else if (!found.empty())
            break;
    }
    // Empty when no line begins with start. The first match counts, and the first line after it
    // that is not a fix ends the group, so fixes of a later check are not mixed in.
    return found;
}

// Unpacks a picture of 16 bytes a row, leftmost pixel in the highest bit, into one entry a pixel.
// For x = 10, y = 1 it reads byte 16 + 1 = 17 and bit 7 - 2 = 5, and stores the result at 128 + 10
// = 138.
sim::Glass glass_of(const patterns::Image &image)
{
    sim::Glass g;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            g.lit[static_cast<size_t>(y * 128 + x)] = (image[static_cast<size_t>(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
    return g;
}

// One fault, or one sound set-up, with what the program must say about it. The rows of the table
// below give these fields in order, so a new field belongs at the end with a default, as also has.
struct Case {
    // Used both as the scratch directory's name and as the test's name, so it must be unique in
    // the table and made of letters, digits and underscores, which GoogleTest requires of
    // parameter names.
    const char *name;
    // Added to what isolated() sets: mostly the fault or the kind of module the simulator is to
    // play.
    Env env;
    std::vector<std::string> args;
    const char *config; // panel.conf text, or nullptr for none
    // In the table, 1 goes with a FAIL line and 0 with an ok or warn line: a warning alone does
    // not make the run fail.
    int status;
    const char *line;        // the start of the check line that tells
    const char *fix;         // a part of its first fix line ("" for none wanted)
    const char *also = "";   // the start of another line that must be there
};

// GoogleTest finds this overload through the namespace of Case and prints the name in its
// messages; without it a failure would show the struct as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class DoctorOnTheSimulatedBoard : public ::testing::TestWithParam<Case> {};

} // namespace

// Runs the program once for a row of the table, then checks the status, the form of the whole
// output and finally the lines the row names.
TEST_P(DoctorOnTheSimulatedBoard, SaysWhatIsWrongAndWhatMendsIt)
{
    const Case &c = GetParam();
    const std::string dir = scratch_dir(c.name);
    std::vector<std::string> argv = {DOCTOR_PROGRAM};
    // With nullptr no --config is passed, which leaves the config_missing row free to name a file
    // of its own in args.
    if (c.config) {
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // and closed before the program starts.
        std::ofstream(dir + "/panel.conf") << c.config;
        argv.insert(argv.end(), {"--config", dir + "/panel.conf"});
    }
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = run_process(argv, isolated(dir, c.env), dir);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Faults are reported on standard output with the other checks, so the error stream must stay
    // empty even in the rows that end with status 1.
    EXPECT_EQ(r.err, "");
    // Every line is a check's, a fix, or (only with --scan) the table.
    for (const std::string &line : lines_of(r.out))
        EXPECT_TRUE(line.rfind("ok   ", 0) == 0 || line.rfind("warn ", 0) == 0 || line.rfind("FAIL ", 0) == 0 ||
                    line.rfind("     fix: ", 0) == 0)
            << line;
    const std::vector<std::string> told = check_lines(r.out, c.line);
    ASSERT_FALSE(told.empty()) << "no line " << c.line << " in\n" << r.out;
    // An empty fix means that the row makes no claim about fix lines, not that there must be none.
    if (*c.fix) {
        // An ASSERT, since told[1] would lie outside the vector if the check line had no fix after
        // it.
        ASSERT_GE(told.size(), 2u) << told[0];
        EXPECT_NE(told[1].find(c.fix), std::string::npos) << told[1];
    }
    if (*c.also) {
        EXPECT_FALSE(check_lines(r.out, c.also).empty()) << c.also << " not in\n" << r.out;
    }
}

// Where a fault depends on the address, rows come in pairs: a module at 0x3D fails under the
// default and passes once the config says so. The 8-bit forms are the 7-bit address shifted left
// by one, so 0x78 / 2 = 0x3C and 0x7A / 2 = 0x3D are what the fix lines must name. For the refused
// writes the number after nack: picks the stage: 3 stops the initialisation, 20 falls within the
// frame.
INSTANTIATE_TEST_SUITE_P(
    Faults, DoctorOnTheSimulatedBoard,
    ::testing::Values(
        Case{"healthy", {}, {}, nullptr, 0, "ok   test transaction: the init sequence and a full frame acknowledged: ", "",
             "ok   panel address: 0x3C answers"},
        Case{"no_panel", {{"OSTREL_SIM_FAIL", "no-panel"}}, {}, nullptr, 1,
             "FAIL panel address: nothing answers at 0x3C or 0x3D", "the module's bus straps first",
             "warn test transaction: not run"},
        Case{"strapped_for_spi", {{"OSTREL_SIM_PANEL", "spi"}}, {}, nullptr, 1,
             "FAIL panel address: nothing answers at 0x3C or 0x3D", "set bus = spi in panel.conf", "ok   I2C clock"},
        Case{"spi", {{"OSTREL_SIM_PANEL", "spi"}}, {"--bus", "spi"}, nullptr, 0,
             "warn test transaction: over SPI nothing can be read back", "--pattern all-on", "ok   SPI clock"},
        Case{"spi_from_config", {{"OSTREL_SIM_PANEL", "spi"}}, {}, "bus = spi\n", 0,
             "warn test transaction: over SPI nothing can be read back", "--pattern all-on"},
        Case{"at_0x3d", {{"OSTREL_SIM_MODULE", "address=0x3D"}}, {}, nullptr, 1,
             "FAIL panel address: nothing answers at 0x3C on I2C bus 1, but 0x3D does", "set address = 0x3D in panel.conf"},
        Case{"at_0x3d_configured", {{"OSTREL_SIM_MODULE", "address=0x3D"}}, {}, "address = 0x3D\n", 0,
             "ok   panel address: 0x3D answers", ""},
        Case{"configured_0x3d_at_0x3c", {{"OSTREL_SIM_MODULE", "address=0x3C"}}, {}, "address = 0x3d\n", 1,
             "FAIL panel address: nothing answers at 0x3D on I2C bus 1, but 0x3C does", "set address = 0x3C in panel.conf"},
        // The 8-bit form is refused, and the checks go on with the address it means.
        Case{"eight_bit_0x78", {}, {}, "# as the seller prints it\naddress = 0x78\n", 1,
             "FAIL config: ", "set address = 0x3C in panel.conf", "ok   test transaction"},
        Case{"eight_bit_0x7a", {{"OSTREL_SIM_MODULE", "address=0x3D"}}, {}, "address = 0x7A\n", 1, "FAIL config: ",
             "set address = 0x3D in panel.conf", "ok   panel address: 0x3D answers"},
        Case{"bad_config_line", {}, {}, "contrast = lots\n", 1, "FAIL config: ", "", "ok   test transaction"},
        // The probes are writes 1 and 2; 3 is the first of the initialisation.
        Case{"refused_at_init", {{"OSTREL_SIM_FAIL", "nack:3"}}, {}, nullptr, 1,
             "FAIL test transaction: the initialisation failed", "check SDA, SCL and GND"},
        Case{"refused_mid_frame", {{"OSTREL_SIM_FAIL", "nack:20"}}, {}, nullptr, 1,
             "FAIL test transaction: the frame was refused", "check SDA, SCL and GND"},
        Case{"fast_clock", {{"OSTREL_SIM_I2C_HZ", "1000000"}}, {}, nullptr, 0,
             "warn I2C clock: 1000000 Hz, above the controller's 400 kHz", "set i2c_hz = 400000 in panel.conf"},
        Case{"clock_set_in_config", {{"OSTREL_SIM_I2C_HZ", "1000000"}}, {}, "i2c_hz = 400000\n", 0,
             "ok   I2C clock: 400641 Hz", ""},
        Case{"board_not_built_in", {{"OSTREL_BOARD", "abacus"}}, {}, nullptr, 1, "FAIL board: ",
             "set OSTREL_BOARD"},
        Case{"bus_controller_unreachable", {{"OSTREL_SIM_FAIL", "i2c-begin"}}, {}, nullptr, 1,
             "FAIL panel address: not probed: the I2C controller cannot be reached", ""},
        Case{"config_missing", {}, {"--config", "/nonexistent/panel.conf"}, nullptr, 1,
             "FAIL config: /nonexistent/panel.conf: No such file or directory", "--config FILE", "ok   test transaction"},
        Case{"board_told_to_fail", {{"OSTREL_SIM_FAIL", "init"}}, {}, nullptr, 1, "FAIL board start: ", ""}),
    [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

TEST(Doctor, UsageErrorsAndHelp)
{
    const std::string dir = scratch_dir("usage");
    // An unknown pattern, an unknown bus, a value for an option that takes none, a missing value
    // and a stray word. The first list spells out its type, and the loop takes the type of the
    // others from it.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--pattern", "stripes"}, {"--bus", "can"}, {"--scan=yes"}, {"--pattern"}, {"extra"}}) {
        std::vector<std::string> argv = {DOCTOR_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult r = run_process(argv, isolated(dir), dir);
        // Status 2 sets a wrong command line apart from status 1, a fault found. Nothing may reach
        // standard output, so no check has reported by then.
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err.find("usage: ostrel-doctor"), std::string::npos) << r.err;
    }
    const ProcessResult help = run_process({DOCTOR_PROGRAM, "--help"}, isolated(dir), dir);
    // Help that was asked for is a success and goes to standard output, unlike the usage text
    // after an error, which goes to the error stream.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--pattern NAME"), std::string::npos);
}

// Probing changes nobody's state: address-only writes, never a read, and
// --scan lists exactly the devices that answer, as i2cdetect does.
TEST(Doctor, ScanProbesByAddressOnlyAndTablesWhatAnswers)
{
    const std::string dir = scratch_dir("scan");
    // The panel is moved to 0x3D, away from the default address, so the table has to show what
    // answered and not what was configured. The trace goes to a file because the program runs in
    // its own process.
    const ProcessResult r = run_process({DOCTOR_PROGRAM, "--scan"},
                                        isolated(dir, {{"OSTREL_SIM_MODULE", "address=0x3D"},
                                                       {"OSTREL_SIM_TRACE", dir + "/trace"}}),
                                        dir);
    const std::vector<std::string> lines = lines_of(r.out);
    const auto header = std::find(lines.begin(), lines.end(), "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f");
    ASSERT_NE(header, lines.end()) << r.out;
    // The header and eight rows, 00 to 70, must be there before they are indexed. The row for
    // address a is header[a / 16 + 1], so 0x3D is in header[4].
    ASSERT_GE(lines.end() - header, 9);
    // The first eight columns are blank because 00 to 07 are not probed; in the same way the last
    // row ends at 77.
    EXPECT_EQ(header[1], "00:                         -- -- -- -- -- -- -- --");
    EXPECT_EQ(header[4], "30: -- -- -- -- -- -- -- -- -- -- -- -- -- 3d -- --");
    EXPECT_EQ(header[8], "70: -- -- -- -- -- -- -- --");
    // Until the panel's reset every write carried no byte: 2 + 112 probes.
    int probes = 0;
    // The loop ends where pin 27, the reset line, goes low, as writes after that may carry
    // commands and data. If the trace has no such line, it is checked to its end.
    for (const std::string &line : lines_of(read_file(dir + "/trace"))) {
        if (line.rfind("write 27 0", 0) == 0)
            break;
        EXPECT_EQ(line.find("i2c-read"), std::string::npos) << line;
        if (line.rfind("i2c-write", 0) == 0) {
            // With no byte sent, nothing stands between "i2c-write" and the answer, so a probe
            // that carried even one byte would not match either form.
            EXPECT_TRUE(line == "i2c-write ack" || line == "i2c-write nack") << line;
            probes++;
        }
    }
    // Two probes of the address check plus one for each address from 0x08 to 0x77: 2 + 112 = 114.
    EXPECT_EQ(probes, 2 + (0x77 - 0x08 + 1));
}

// The patterns as the glass shows them; border on a module whose glass is
// wired to COM 20 shows the frame cut, and the offset it names mends it.
TEST(Doctor, PatternsOnTheGlass)
{
    struct PatternCase {
        const char *pattern;
        patterns::Image image; // expected, all lit for all-on
    };
    // All-on is compared with a picture filled here, where the other three come from
    // patterns::draw().
    patterns::Image lit;
    lit.fill(0xFF);
    for (const PatternCase &p : {PatternCase{"border", patterns::draw(patterns::Pattern::border)},
                                 PatternCase{"grid", patterns::draw(patterns::Pattern::grid)},
                                 PatternCase{"checker", patterns::draw(patterns::Pattern::checker)},
                                 PatternCase{"all-on", lit}}) {
        // A directory for each pattern keeps the snapshot of one run from being read as the result
        // of the next.
        const std::string dir = scratch_dir(std::string("pattern_") + p.pattern);
        const ProcessResult r = run_process({DOCTOR_PROGRAM, "--pattern", p.pattern},
                                            isolated(dir, {{"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}}), dir);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(check_lines(r.out, std::string("ok   pattern ") + p.pattern + ": shown, and left lit").empty()) << r.out;
        sim::Glass g;
        ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g)) << p.pattern;
        // The whole glass is compared, so one pixel too many or too few fails the pattern.
        EXPECT_EQ(g.lit, glass_of(p.image).lit) << p.pattern;
    }
}

TEST(Doctor, BorderOnAShiftedModuleIsCutUntilItsOffsetIsSet)
{
    const patterns::Image border = patterns::draw(patterns::Pattern::border);
    // The same module is run twice, first with an empty config and then with the offset set.
    // *config is the first character, zero for the empty text, and tells the two rounds apart.
    for (const char *config : {"", "offset = 20\n"}) {
        const std::string dir = scratch_dir(*config ? "shifted_mended" : "shifted");
        // The empty text still creates the file, so --config names an existing file in both
        // rounds.
        std::ofstream(dir + "/panel.conf") << config;
        const ProcessResult r =
            run_process({DOCTOR_PROGRAM, "--config", dir + "/panel.conf", "--pattern", "border"},
                        isolated(dir, {{"OSTREL_SIM_MODULE", "com=20"}, {"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}}), dir);
        // Both rounds end with 0: the shifted picture does not count as a failure, and it is left
        // to the user to compare the glass with the printed hints.
        EXPECT_EQ(r.status, 0) << r.out;
        // What it prints after the border names each symptom's key.
        for (const char *key : {"offset = N", "flip_x = 1", "flip_y = 1", "rotate = 90", "contrast = 255"})
            EXPECT_NE(r.out.find(key), std::string::npos) << key;
        sim::Glass g;
        ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g));
        if (*config) {
            EXPECT_EQ(g.lit, glass_of(border).lit);
        } else {
            // The frame's top line is not at the top: it lies 20 rows off, wrapped.
            int top = 0;
            // Counts the lit pixels of row 0. A complete top line would give 128; some may still
            // be lit by other parts of the frame, so the test asks for fewer than 128 and not for
            // none.
            for (int x = 0; x < 128; x++)
                top += g.at(x, 0);
            EXPECT_LT(top, 128);
            EXPECT_NE(g.lit, glass_of(border).lit);
        }
    }
}

TEST(Doctor, ContrastStepsFromDarkestToBrightest)
{
    const std::string dir = scratch_dir("contrast");
    const ProcessResult r = run_process({DOCTOR_PROGRAM, "--pattern", "contrast"},
                                        isolated(dir, {{"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}}), dir);
    EXPECT_EQ(r.status, 0) << r.out;
    // Gathers the step lines in the order printed. Comparing the whole list also catches a step
    // that is missing, repeated or out of order.
    std::vector<std::string> steps;
    for (const std::string &line : lines_of(r.out))
        if (line.rfind("contrast ", 0) == 0)
            steps.push_back(line);
    // Steps of 32 from 0 to 224, then 255 in place of 256, which would not fit in a byte: nine
    // steps.
    EXPECT_EQ(steps, (std::vector<std::string>{"contrast 0", "contrast 32", "contrast 64", "contrast 96", "contrast 128",
                                               "contrast 160", "contrast 192", "contrast 224", "contrast 255"}));
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(dir + "/glass.pbm", g));
    EXPECT_TRUE(g.at(0, 0)); // the frame around the value, lit
}
