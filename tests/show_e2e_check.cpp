// ostrel-show run as a user runs it, on the simulated board in virtual time,
// judged on the glass: text in fonts of every kind, a picture of every kind
// made here, lines arriving on standard input, the patterns, the faults.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ostrel/text.h"
#include "picture_file.h"
#include "run_process.h"
#include "shell_glass.h"
#include "show_pictures.h"
#include "emulation.h"

namespace fs = std::filesystem;

namespace {

using Image = std::array<uint8_t, 2048>;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kUnifont[] = "/usr/share/fonts/X11/misc/unifont.pcf.gz";

// The glass as text, for a failure message: a row of 128 characters a line.
std::string picture(const sim::Glass &g)
{
    std::string s;
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++)
            s += g.at(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

::testing::AssertionResult same_glass(const sim::Glass &got, const sim::Glass &want)
{
    if (got.lit == want.lit)
        return ::testing::AssertionSuccess();
    int differ = 0;
    for (size_t i = 0; i < got.lit.size(); i++)
        differ += got.lit[i] != want.lit[i];
    return ::testing::AssertionFailure() << differ << " pixels differ; the glass:\n"
                                         << picture(got) << "wanted:\n"
                                         << picture(want);
}

// An image drawn by hand: lit where lit(x, y).
Image image_where(const std::function<bool(int, int)> &lit)
{
    Image image{};
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            if (lit(x, y))
                image[static_cast<size_t>(y * 16 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return image;
}

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch_dir("show");
        // No config file of the machine's may change what is shown.
        std::ofstream(dir + "/panel.conf") << "# the defaults\n";
    }

    Env env() const
    {
        return {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"},
                {"OSTREL_SIM_SNAPSHOT", dir + "/glass.pbm"}, {"OSTREL_SIM_FRAMES", dir + "/frames"},
                {"OSTREL_CONFIG", dir + "/panel.conf"}, {"OSTREL_BOARD", "sim"}};
    }

    // No outputs of an earlier run.
    void fresh() const
    {
        fs::remove_all(dir + "/frames");
        fs::remove(dir + "/glass.pbm");
    }

    ProcessResult show(std::vector<std::string> args, Env extra = {})
    {
        fresh();
        args.insert(args.begin(), SHOW_PROGRAM);
        Env e = env();
        e.insert(e.end(), extra.begin(), extra.end());
        return run_process(args, e, "", [] {
            const int null = open("/dev/null", O_RDONLY);
            if (null < 0 || dup2(null, STDIN_FILENO) < 0)
                _exit(125);
        });
    }

    // The glass as the program left it.
    sim::Glass glass() const
    {
        sim::Glass g;
        EXPECT_TRUE(sim::read_pbm(dir + "/glass.pbm", g)) << "no snapshot";
        return g;
    }

    // The settled pictures, in order.
    std::vector<sim::Glass> pictures() const { return settled_pictures(dir + "/frames"); }

    std::string dir;
};

// A BDF font of 8 x 8 cells whose glyphs are told apart at a glance: A a
// frame, Ж (Cyrillic) a cross, 中 (CJK) a filled square, the space empty.
std::string tiny_bdf(const std::string &dir)
{
    const std::string path = dir + "/tiny.bdf";
    std::ofstream f(path);
    f << "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
         "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 4\n";
    const auto glyph = [&](const char *name, int code, const char *rows) {
        f << "STARTCHAR " << name << "\nENCODING " << code << "\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
          << rows << "ENDCHAR\n";
    };
    glyph("space", 0x20, "00\n00\n00\n00\n00\n00\n00\n00\n");
    glyph("A", 0x41, "FF\n81\n81\n81\n81\n81\n81\nFF\n");
    glyph("Zhe", 0x416, "81\n42\n24\n18\n18\n24\n42\n81\n");
    glyph("zhong", 0x4E2D, "FF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\n");
    f << "ENDFONT\n";
    return path;
}

// What a glyph of tiny_bdf lights at (x, y) of its cell.
bool tiny_glyph(char32_t c, int x, int y)
{
    switch (c) {
    case U'A':
        return x == 0 || x == 7 || y == 0 || y == 7;
    case U'Ж':
        return x == y || x == 7 - y;
    case U'中':
        return true;
    default:
        return false;
    }
}

// Lines of glyphs of tiny_bdf placed by hand: cells of 8, each line's from
// x0, the first line's from top.
Image tiny_text(const std::vector<std::pair<int, std::u32string>> &lines, int first_top = 0)
{
    return image_where([&](int x, int y) {
        for (size_t row = 0; row < lines.size(); row++) {
            const auto &[x0, text] = lines[row];
            const int top = first_top + static_cast<int>(row) * 8;
            if (y < top || y >= top + 8 || x < x0 || x >= x0 + 8 * static_cast<int>(text.size()))
                continue;
            return tiny_glyph(text[static_cast<size_t>((x - x0) / 8)], (x - x0) % 8, y - top);
        }
        return false;
    });
}

// The picture as the text API draws one line at the top left, in a font
// opened here.
Image drawn_lines(const char *font_path, int size, const std::vector<std::string> &lines)
{
    char err[256];
    ostrel_font *font = ostrel_font_open(font_path, size, err, sizeof err);
    EXPECT_NE(font, nullptr) << err;
    Image image{};
    ostrel_canvas c;
    ostrel_canvas_init(&c, image.data(), 128, 128, 16);
    for (size_t i = 0; i < lines.size(); i++)
        ostrel_text_draw(&c, 0, static_cast<int>(i) * ostrel_font_height(font), lines[i].c_str(), font, OSTREL_LIT);
    ostrel_font_close(font);
    return image;
}

} // namespace

TEST_F(ShowTest, TextInABitmapFontIsPlacedWrappedAndAlignedAsItsCellsSay)
{
    const std::string font = tiny_bdf(dir);
    struct Case {
        std::vector<std::string> args;
        Image want;
    };
    std::string seventeen = "A";
    for (int i = 1; i < 17; i++)
        seventeen += " A";
    const Case cases[] = {
        // Two scripts and a line break given as the two characters.
        {{"--text", "A Ж\\n中"}, tiny_text({{0, U"A Ж"}, {0, U"中"}})},
        // Greedy wrapping at spaces: eight "A " cells and the last A fit.
        {{"--text", seventeen},
         tiny_text({{0, U"A A A A A A A A"}, {0, U"A A A A A A A A"}, {0, U"A"}})},
        {{"--text", "AЖ\\n中", "--align", "right", "--valign", "bottom"},
         tiny_text({{112, U"AЖ"}, {120, U"中"}}, 112)},
        {{"--text", "中", "--align", "center", "--valign", "middle"}, tiny_text({{60, U"中"}}, 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--font", font});
        const ProcessResult r = show(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(same_glass(glass(), glass_of(c.want)));
    }
}

// Real fonts of two kinds, two scripts each: every glyph drawn as the text
// API draws the line by itself.
TEST_F(ShowTest, TextInATrueTypeFontAndInUnifont)
{
    if (!fs::exists(kDejaVu) || !fs::exists(kUnifont))
        GTEST_SKIP() << "needs fonts-dejavu-core and xfonts-unifont";
    struct Case {
        const char *font;
        int size;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kDejaVu, 14, "Hello\\nГеоргий Γειά", {"Hello", "Георгий Γειά"}},
        {kUnifont, 16, "Tea 茶\\n你好世界", {"Tea 茶", "你好世界"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        const ProcessResult r = show({"--text", c.text, "--font", c.font, "--size", std::to_string(c.size)});
        ASSERT_EQ(r.status, 0) << r.err;
        const sim::Glass g = glass();
        EXPECT_TRUE(same_glass(g, glass_of(drawn_lines(c.font, c.size, c.lines))));
        // Both lines carry ink: no script was left out.
        int top = 0, bottom = 0;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                (y < 17 ? top : bottom) += g.at(x, y);
        EXPECT_GT(top, 20);
        EXPECT_GT(bottom, 20);
    }
}

// A picture of each kind, made here: the left half black and the right
// white, 64 x 32, scaled to 128 x 64 and centred; edges on JPEG's 8 x 8
// blocks, so that even a JPEG holds exactly these levels.
TEST_F(ShowTest, APictureOfEachKindFitsThePanel)
{
    GreyPicture halves{64, 32, std::vector<uint8_t>(64 * 32)};
    for (int y = 0; y < 32; y++)
        for (int x = 32; x < 64; x++)
            halves.pixels[static_cast<size_t>(y * 64 + x)] = 255;
    const sim::Glass want = glass_of(image_where([](int x, int y) { return x >= 64 && y >= 32 && y < 96; }));
    const std::pair<const char *, std::function<void(const std::string &)>> kinds[] = {
        {"p.png", [&](const std::string &f) { write_png_grey(f, halves); }},
        {"j.jpg", [&](const std::string &f) { write_jpeg(f, halves, 95); }},
        {"g.gif", [&](const std::string &f) { write_gif(f, halves, true); }},
        {"b1.bmp", [&](const std::string &f) { write_bmp(f, halves, 1); }},
        {"b24.bmp", [&](const std::string &f) { write_bmp(f, halves, 24); }},
    };
    for (const auto &[name, write] : kinds) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        write(path);
        const ProcessResult r = show({"--image", path});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(same_glass(glass(), want));
    }
    // Turned on the glass as the panel's rotate says: the white half on top.
    const ProcessResult r = show({"--image", dir + "/p.png", "--rotate", "270"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_glass(glass(), glass_of(image_where([](int x, int y) { return y < 64 && x >= 32 && x < 96; }))));
}

TEST_F(ShowTest, PatternsOnTheGlass)
{
    const std::pair<const char *, std::function<bool(int, int)>> exact[] = {
        {"grid", [](int x, int y) { return x % 16 == 0 || y % 16 == 0 || x == 127 || y == 127; }},
        {"checker", [](int x, int y) { return (x / 8 + y / 8) % 2 == 0; }},
    };
    for (const auto &[name, lit] : exact) {
        ASSERT_EQ(show({"--pattern", name}).status, 0);
        EXPECT_TRUE(same_glass(glass(), glass_of(image_where(lit)))) << name;
    }
    // all-on: every pixel lit by the controller, though the RAM is dark.
    ASSERT_EQ(show({"--clear"}).status, 0);
    ASSERT_EQ(show({"--pattern", "all-on"}).status, 0);
    EXPECT_TRUE(same_glass(glass(), glass_of(image_where([](int, int) { return true; }))));
    // The border: the frame all round, each corner's digit inside it, the
    // arrow up the middle; mirrored left to right, the digits swap sides.
    ASSERT_EQ(show({"--pattern", "border"}).status, 0);
    const sim::Glass g = glass();
    for (int i = 0; i < 128; i++)
        ASSERT_TRUE(g.at(i, 0) && g.at(i, 127) && g.at(0, i) && g.at(127, i)) << i;
    const auto ink = [&](const sim::Glass &glass, int x0, int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 24; y++)
            for (int x = x0; x < x0 + 24; x++)
                n += glass.at(x, y);
        return n;
    };
    for (auto [x, y] : {std::pair{2, 2}, {102, 2}, {102, 102}, {2, 102}})
        EXPECT_GT(ink(g, x, y), 10) << x << "," << y;
    for (int y = 45; y < 78; y++)
        EXPECT_TRUE(g.at(63, y)) << y;
    std::ofstream(dir + "/panel.conf") << "flip_x = 1\n";
    ASSERT_EQ(show({"--pattern", "border"}).status, 0);
    const sim::Glass mirrored = glass();
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            ASSERT_EQ(mirrored.at(x, y), g.at(127 - x, y)) << x << "," << y;
}

// Each line as it arrives, as soon as it arrives: the picture of a line has
// settled before the program waits for the next one.
TEST_F(ShowTest, LinesAsTheyArrive)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    const std::string font = tiny_bdf(dir);
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const StartedProcess p = start_process({SHOW_PROGRAM, "--lines", "--font", font}, env(), "", -1, [&] {
        if (dup2(in[0], STDIN_FILENO) < 0)
            _exit(125);
        close(in[1]);
    });
    close(in[0]);
    const auto send = [&](const std::string &text) {
        ASSERT_EQ(write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    const auto waiting = [&] { return wait_until_blocked(p.pid, SYS_ppoll); };
    std::string eighteen = "A";
    for (int i = 1; i < 18; i++)
        eighteen += " A";
    const std::vector<std::pair<std::string, Image>> steps = {
        {"A\n", tiny_text({{0, U"A"}})},
        // Several at once: the latest is shown; "\r\n" ends a line too.
        {"Ж\nA A\r\n", tiny_text({{0, U"A A"}})},
        // Written in two parts: shown once whole.
        {"中", {}},
        {"Ж\n", tiny_text({{0, U"中Ж"}})},
        {eighteen + "\n", tiny_text({{0, U"A A A A A A A A"}, {0, U"A A A A A A A A"}, {0, U"A A"}})},
        {"\n", Image{}},
    };
    size_t shown = 0;
    for (const auto &[text, want] : steps) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(waiting());
        send(text);
        if (text == "中")
            continue;
        ASSERT_TRUE(waiting());
        const std::vector<sim::Glass> all = pictures();
        ASSERT_EQ(all.size(), ++shown);
        EXPECT_TRUE(same_glass(all.back(), glass_of(want)));
    }
    // The last line without its "\n" is shown at the end of input.
    send("Ж");
    close(in[1]);
    const ProcessResult r = finish_process(p, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(same_glass(glass(), glass_of(tiny_text({{0, U"Ж"}}))));
}

// A stop while waiting for a line ends the program with status 0; what is
// shown stays, or goes with --clear-on-exit.
TEST_F(ShowTest, StopRequestsWhileWaitingForALine)
{
    SKIP_UNDER_EMULATION("looks at the system call the program waits in");
    const std::string font = tiny_bdf(dir);
    for (const bool clear : {false, true}) {
        for (const int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(clear ? "--clear-on-exit " : "") + strsignal(sig));
            int in[2];
            ASSERT_EQ(pipe(in), 0);
            std::vector<std::string> args = {SHOW_PROGRAM, "--lines", "--font", font};
            if (clear)
                args.push_back("--clear-on-exit");
            fresh();
            const StartedProcess p = start_process(args, env(), "", -1, [&] {
                if (dup2(in[0], STDIN_FILENO) < 0)
                    _exit(125);
                close(in[1]);
            });
            close(in[0]);
            ASSERT_EQ(write(in[1], "A\n", 2), 2);
            ASSERT_TRUE(wait_until_blocked(p.pid, SYS_ppoll));
            ASSERT_EQ(pictures().size(), 1u);
            kill(p.pid, sig);
            const ProcessResult r = finish_process(p, 60);
            close(in[1]);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(same_glass(glass(), glass_of(clear ? Image{} : tiny_text({{0, U"A"}}))));
        }
    }
}

TEST_F(ShowTest, DisplayOffAndOnAndSettingsAlone)
{
    const std::string font = tiny_bdf(dir);
    ProcessResult r = show({"--text", "A", "--font", font, "--off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_glass(glass(), glass_of(Image{})));
    r = show({"--text", "A", "--font", font, "--on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_glass(glass(), glass_of(tiny_text({{0, U"A"}}))));
    // The contrast alone: no picture sent, the contrast in the start-up.
    r = show({"--contrast", "77"}, {{"OSTREL_SIM_TRACE", dir + "/trace"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(pictures().empty());
    const std::string trace = read_file(dir + "/trace");
    EXPECT_NE(trace.find(" 81 4d "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("i2c-write 40"), std::string::npos) << trace;
}

TEST_F(ShowTest, FaultsInOneLine)
{
    std::ofstream(dir + "/notes.txt") << "not a picture\n";
    std::ofstream(dir + "/broken.conf") << "address = 0x3C\nrotate = 45\n";
    struct Case {
        std::vector<std::string> args;
        Env env;
        int status;
        std::string err; // the whole of standard error, or its first line for usage errors
        bool usage = false;
    };
    const Case cases[] = {
        {{"--image", dir + "/missing.png"}, {}, 1,
         "ostrel-show: " + dir + "/missing.png: No such file or directory\n"},
        {{"--image", dir + "/notes.txt"}, {}, 1,
         "ostrel-show: " + dir + "/notes.txt: not a PNG, JPEG, GIF or BMP picture\n"},
        {{"--text", "x", "--font", dir + "/notes.txt"}, {}, 1, "ostrel-show: " + dir + "/notes.txt: "},
        {{"--text", "x"}, {{"OSTREL_SIM_FAIL", "no-panel"}}, 1, "ostrel-show: "},
        {{"--text", "x", "--config", dir + "/broken.conf"}, {}, 2, "ostrel-show: " + dir + "/broken.conf:2: "},
        {{"--text", "x", "--image", "y"}, {}, 2,
         "ostrel-show: one of --text, --image, --lines, --clear and --pattern at a time\n", true},
        {{}, {}, 2, "ostrel-show: nothing to do: ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0] + " " + c.args[1]);
        const ProcessResult r = show(c.args, c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        // One line, and the usage after a usage error.
        const std::string first = r.err.substr(0, r.err.find('\n') + 1);
        if (c.usage)
            EXPECT_EQ(r.err.substr(first.size(), 18), "usage: ostrel-show") << r.err;
        else
            EXPECT_EQ(first, r.err);
        // A file it cannot read leaves the panel untouched.
        if (c.status == 1 && c.env.empty()) {
            EXPECT_FALSE(fs::exists(dir + "/glass.pbm")) << r.err;
        }
    }
    const ProcessResult help = show({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ostrel-show", 0), 0u);
    EXPECT_NE(help.out.find("--pattern NAME"), std::string::npos);
}
