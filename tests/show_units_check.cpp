// ostrel-show's units: its options, pictures of every kind read as grey and
// fitted to the panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>

#include <zlib.h>

#include "image_file.h"
#include "options.h"
#include "run_process.h"
#include "show_pictures.h"

namespace fs = std::filesystem;
using namespace show;

namespace {

// Puts a program name in front, as main would receive it, so the tests list only real arguments.
// The vector is a copy, so the caller's list stays as it was.
Parsed parse(std::vector<const char *> args)
{
    args.insert(args.begin(), "ostrel-show");
    return parse_options(static_cast<int>(args.size()), args.data());
}

void put_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same file cut after n bytes.
std::string cut(const std::string &path, size_t n)
{
    std::vector<uint8_t> b = bytes_of(path);
    // The min keeps a cut longer than the file from padding it with zeros.
    b.resize(std::min(n, b.size()));
    // The length is part of the name, so several cuts of one file can exist side by side.
    const std::string out = path + "." + std::to_string(n);
    put_bytes(out, b);
    return out;
}

} // namespace

// Each row pairs a command line with the whole message it must give, compared exactly, so a change
// of wording in the parser has to be made here too. --rotate alone counts as nothing to do, while
// the next test accepts --contrast or --invert alone.
TEST(ShowOptionsTest, UsageErrors)
{
    const std::pair<std::vector<const char *>, const char *> errors[] = {
        {{}, "nothing to do: give --text, --image, --lines, --clear, --pattern, --off, --on or --contrast"},
        {{"--rotate", "90"}, "nothing to do: give --text, --image, --lines, --clear, --pattern, --off, --on or --contrast"},
        {{"--text", "a", "--image", "b.png"}, "one of --text, --image, --lines, --clear and --pattern at a time"},
        {{"--lines", "--clear"}, "one of --text, --image, --lines, --clear and --pattern at a time"},
        {{"--off", "--on"}, "--off and --on cannot go together"},
        {{"--pattern", "stripes"}, "--pattern needs border, grid, checker or all-on, not 'stripes'"},
        {{"--text", "a", "--font", "builtin:13"}, "--font needs builtin:8, 12, 16, 20 or 24, or a font file, not 'builtin:13'"},
        {{"--text", "a", "--size", "0"}, "--size needs a whole number of pixels from 1 to 256, not '0'"},
        {{"--text", "a", "--align", "middle"}, "--align needs left, center or right, not 'middle'"},
        {{"--text", "a", "--valign", "center"}, "--valign needs top, middle or bottom, not 'center'"},
        {{"--text"}, "--text needs a value"},
        {{"--image", ""}, "--image needs a file, not ''"},
        {{"--lines=yes"}, "--lines takes no value"},
        {{"--on", "--clear-on-exit"}, "--clear-on-exit goes with something to show"},
        {{"--text", "a", "--bus", "usb"}, "--bus needs i2c or spi, not 'usb'"},
        {{"--text", "a", "--bus-hz", "0"}, "--bus-hz needs a whole number of Hz from 1 to 4294967295, not '0'"},
        {{"hello"}, "no arguments besides options, not 'hello' (text goes with --text)"},
        {{"--txt", "hello"}, "unknown option '--txt'"},
    };
    // The first argument labels a failure; the row without arguments has no args[0] to print.
    for (const auto &[args, error] : errors)
        EXPECT_EQ(parse(args).error, error) << (args.empty() ? "(none)" : args[0]);
}

TEST(ShowOptionsTest, ActionsSettingsAndEscapes)
{
    // The doubled backslash in the source is a single one in the argument, so the parser receives
    // a backslash and an n and must turn them into a newline. Both ways of giving a value are
    // used, --text=... and --size 20, and --off is accepted beside a text.
    Parsed p = parse({"--text=one\\ntwo", "--font", "/f.ttf", "--size", "20", "--align", "right", "--valign",
                      "bottom", "--address", "0x3d", "--invert", "--rotate", "270", "--off", "--clear-on-exit"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.action, Action::text);
    EXPECT_EQ(p.options.text, "one\ntwo");
    EXPECT_EQ(p.options.font, "/f.ttf");
    EXPECT_EQ(p.options.size, 20);
    EXPECT_EQ(p.options.align, Align::right);
    EXPECT_EQ(p.options.valign, VAlign::bottom);
    EXPECT_EQ(p.options.power, false);
    EXPECT_TRUE(p.options.clear_on_exit);
    // Panel settings are expected as pairs of strings: the address stays 0x3d as typed, and
    // --invert, which takes no value, is recorded as 1.
    EXPECT_EQ(p.options.panel.settings, (std::vector<std::pair<std::string, std::string>>{
                                            {"address", "0x3d"}, {"invert", "1"}, {"rotate", "270"}}));

    // The later --font wins, and a builtin one must also clear the file path left by the first.
    p = parse({"--text", "x", "--font", "/f.ttf", "--font", "builtin:24"});
    EXPECT_EQ(p.options.font, "");
    EXPECT_EQ(p.options.builtin_height, 24);
    // Settings alone act on what the panel shows.
    EXPECT_EQ(parse({"--contrast", "10"}).error, "");
    EXPECT_EQ(parse({"--invert"}).error, "");
    EXPECT_EQ(parse({"--on"}).options.power, true);

    // Only backslash-n and a doubled backslash are replaced. The doubled one has to be taken as a
    // pair, or its second half would join the n that follows and make a newline. An unknown escape
    // such as backslash-t keeps its backslash, and so does one at the end of the text.
    const std::pair<const char *, const char *> escapes[] = {
        {"a\\nb", "a\nb"}, {"a\\\\nb", "a\\nb"}, {"a\\tb", "a\\tb"}, {"end\\", "end\\"}, {"\\n\\n", "\n\n"},
    };
    for (const auto &[in, out] : escapes)
        EXPECT_EQ(unescape(in), out) << in;
}

// Every kind of file, each holding a known picture as exactly as the kind
// can: read back as the same grey levels.
TEST(ShowPictureTest, ReadsEveryKindAsGrey)
{
    const std::string dir = scratch_dir("kinds");
    const GreyPicture g = gradient(37, 21); // odd sizes: every row has fill bytes
    struct Kind {
        const char *name;
        // A std::function, because the lambdas capture g and so cannot be plain function pointers.
        std::function<void(const std::string &)> write;
        // Passed to kept_level to get the expected level; 8, 24 and 32 expect the level unchanged.
        int bits;      // the depth whose levels it keeps
        int tolerance; // lossy kinds
    };
    const Kind kinds[] = {
        {"grey.png", [&](const std::string &f) { write_png_grey(f, g); }, 8, 0},
        {"rgba.png", [&](const std::string &f) { write_png_rgba(f, g, [](int, int) -> uint8_t { return 255; }); }, 8, 0},
        {"photo.jpg", [&](const std::string &f) { write_jpeg(f, g, 100); }, 8, 6},
        {"plain.gif", [&](const std::string &f) { write_gif(f, g, false); }, 8, 0},
        {"interlaced.gif", [&](const std::string &f) { write_gif(f, g, true); }, 8, 0},
        {"b1.bmp", [&](const std::string &f) { write_bmp(f, g, 1); }, 1, 0},
        {"b4.bmp", [&](const std::string &f) { write_bmp(f, g, 4); }, 4, 0},
        {"b8.bmp", [&](const std::string &f) { write_bmp(f, g, 8); }, 8, 0},
        {"b16.bmp", [&](const std::string &f) { write_bmp(f, g, 16); }, 16, 0},
        {"b24.bmp", [&](const std::string &f) { write_bmp(f, g, 24); }, 24, 0},
        {"b32.bmp", [&](const std::string &f) { write_bmp(f, g, 32); }, 32, 0},
        {"topdown.bmp", [&](const std::string &f) { write_bmp(f, g, 24, true); }, 24, 0},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        // Named for another kind: the first bytes decide.
        const std::string path = dir + "/" + k.name + ".png";
        k.write(path);
        Grey out;
        ASSERT_EQ(read_picture(path, out), "");
        // The sizes are asserted before the loop, which indexes out.pixels by g's width and
        // height.
        ASSERT_EQ(out.width, g.width);
        ASSERT_EQ(out.height, g.height);
        int worst = 0;
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++)
                worst = std::max(worst, std::abs(out.pixels[static_cast<size_t>(y * g.width + x)] -
                                                 kept_level(g.at(x, y), k.bits)));
        // Only the largest difference is checked, so a bad kind fails once and not at every pixel.
        EXPECT_LE(worst, k.tolerance);
    }
}

// A large photo is decoded at the smallest eighth of its size that still
// covers the panel: 2048 x 1024 at 256 x 128.
TEST(ShowPictureTest, ALargeJpegIsReadAtAFractionOfItsSize)
{
    const std::string dir = scratch_dir("large");
    GreyPicture halves{2048, 1024, std::vector<uint8_t>(2048 * 1024)};
    // The left half stays 0 and the right half, from column 1024, becomes 255.
    for (int y = 0; y < 1024; y++)
        std::fill_n(&halves.pixels[static_cast<size_t>(y * 2048 + 1024)], 1024, 255);
    write_jpeg(dir + "/big.jpg", halves, 90);
    Grey out;
    ASSERT_EQ(read_picture(dir + "/big.jpg", out), "");
    ASSERT_EQ(out.width, 256);
    ASSERT_EQ(out.height, 128);
    // Columns 10 and 250 stand for source columns 80 to 87 and 2000 to 2007, far from the edge
    // between the halves, so the margin of 3 only has to absorb JPEG loss.
    EXPECT_LE(out.pixels[64 * 256 + 10], 3);
    EXPECT_GE(out.pixels[64 * 256 + 250], 252);
}

// Transparent parts are what the dark panel shows: black.
TEST(ShowPictureTest, TransparencyIsBlack)
{
    const std::string dir = scratch_dir("alpha");
    GreyPicture white{4, 1, {255, 255, 255, 255}};
    // The alphas are 0, 85, 170 and 255. White blended onto black comes out equal to its alpha, so
    // the expected levels are these same numbers.
    write_png_rgba(dir + "/a.png", white, [](int x, int) -> uint8_t { return static_cast<uint8_t>(x * 85); });
    Grey out;
    ASSERT_EQ(read_picture(dir + "/a.png", out), "");
    EXPECT_EQ(out.pixels, (std::vector<uint8_t>{0, 85, 170, 255}));

    // Level 7 is also palette index 7, the transparent one, so it must read as 0 and not 7. The
    // second frame write_gif adds covers all of this one-row picture; had it been painted, the
    // levels would be 255.
    GreyPicture p{3, 1, {200, 7, 200}};
    write_gif(dir + "/t.gif", p, false, 7);
    ASSERT_EQ(read_picture(dir + "/t.gif", out), "");
    EXPECT_EQ(out.pixels, (std::vector<uint8_t>{200, 0, 200}));
}

// Every file here must be refused with a message that names the reason, and must leave the output
// empty. The bad files are made from good ones by cutting or patching them, or are built by hand
// where only a header matters.
TEST(ShowPictureTest, RefusesWhatItCannotRead)
{
    const std::string dir = scratch_dir("bad");
    const GreyPicture g = gradient(64, 64);
    write_png_grey(dir + "/p.png", g);
    write_jpeg(dir + "/j.jpg", g, 90);
    write_gif(dir + "/g.gif", g, false);
    write_bmp(dir + "/b.bmp", g, 24);
    std::ofstream(dir + "/text.png") << "hello, world\n";
    std::vector<uint8_t> rle = bytes_of(dir + "/b.bmp");
    // Byte 30 begins the compression field, which write_bmp leaves at 0; the rest of the file
    // stays a valid 24-bit BMP.
    rle[30] = 1; // BI_RLE8
    put_bytes(dir + "/rle.bmp", rle);
    // Headers that claim more than may be held: refused before reading on.
    std::vector<uint8_t> huge_bmp = bytes_of(dir + "/b.bmp");
    // With 24 bits there is no palette, so 200 bytes hold the 54 of headers and a little pixel
    // data. The size has to be refused before the missing data is noticed. 5000 x 5000 is 25000000
    // pixels, above the limit of 16777216.
    huge_bmp.resize(200);
    huge_bmp[18] = 0x88, huge_bmp[19] = 0x13, huge_bmp[22] = 0x88, huge_bmp[23] = 0x13; // 5000 x 5000
    put_bytes(dir + "/huge.bmp", huge_bmp);
    // No image follows the screen size, so the refusal can rest on that size alone.
    std::vector<uint8_t> huge_gif = {'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x88, 0x13, 0x00, 0, 0, ';'};
    put_bytes(dir + "/huge.gif", huge_gif);
    std::vector<uint8_t> huge_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const uint8_t ihdr[] = {'I', 'H', 'D', 'R', 0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88, 8, 0, 0, 0, 0};
    huge_png.insert(huge_png.end(), ihdr, ihdr + sizeof ihdr);
    // A PNG chunk's CRC covers its type and data but not its length, which is why the length was
    // put in huge_png and not in ihdr. It is stored high byte first.
    const uLong crc = crc32(0, ihdr, sizeof ihdr);
    for (int i = 3; i >= 0; i--)
        huge_png.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    // An empty IDAT and the end: the file is whole, only large.
    const uint8_t tail[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E,
                            0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    huge_png.insert(huge_png.end(), tail, tail + sizeof tail);
    put_bytes(dir + "/huge.png", huge_png);

    // The shortest cuts keep just enough for the kind to be recognised, so the message names that
    // kind. The longer ones end inside the picture: the whole BMP is 54 + 64 * 192 = 12342 bytes,
    // and the GIF's header and palette take 781 of the 1000 kept.
    const std::pair<std::string, const char *> cases[] = {
        {dir + "/missing.png", "No such file or directory"},
        {dir, "Is a directory"},
        {dir + "/text.png", "not a PNG, JPEG, GIF or BMP picture"},
        {cut(dir + "/p.png", 8), "not a PNG it can read"},
        {cut(dir + "/p.png", 100), "not a PNG it can read"},
        {cut(dir + "/j.jpg", 3), "not a JPEG it can read"},
        {cut(dir + "/j.jpg", 600), "the JPEG data ends early"},
        {cut(dir + "/g.gif", 6), "not a GIF it can read"},
        {cut(dir + "/g.gif", 1000), "not a GIF it can read"},
        {cut(dir + "/b.bmp", 20), "a BMP too short for its headers"},
        {cut(dir + "/b.bmp", 2000), "the BMP's pixel data ends early"},
        {dir + "/rle.bmp", "a compressed BMP (method 1)"},
        {dir + "/huge.bmp", "a picture of 5000 x 5000 is too large (at most 16777216 pixels)"},
        {dir + "/huge.gif", "a picture of 5000 x 5000 is too large (at most 16777216 pixels)"},
        {dir + "/huge.png", "a picture of 5000 x 5000 is too large (at most 16777216 pixels)"},
    };
    for (const auto &[path, why] : cases) {
        Grey out;
        const std::string got = read_picture(path, out);
        // The reason is searched for within the message, so text around it does not matter.
        EXPECT_NE(got.find(why), std::string::npos) << path << ": " << got;
        // This holds for the files cut in their pixel data too: rows decoded before the failure
        // must not be left in out.
        EXPECT_TRUE(out.pixels.empty()) << path;
    }
}

// Scaled to fit with the aspect kept, up or down, centred on black; each
// panel pixel the mean of what it covers.
TEST(ShowPictureTest, FitsThePanelKeepingTheAspect)
{
    struct Case {
        int w, h;
        int left, top, right, bottom; // the covered rectangle, right and bottom excluded
    };
    // 3 x 2 scales to 128 x 85, and the 43 spare rows split into 21 above and 22 below. 1000 x 1
    // would come to 0.128 of a row but still gets one, row 63.
    const Case cases[] = {
        {256, 128, 0, 32, 128, 96}, {10, 40, 48, 0, 80, 128}, {3, 2, 0, 21, 128, 106},
        {128, 128, 0, 0, 128, 128}, {1000, 1, 0, 63, 128, 64}, {1, 1, 0, 0, 128, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // An all-white source makes each covered pixel exactly 255, so a border blended with the
        // black around it would fail.
        const Grey white{c.w, c.h, std::vector<uint8_t>(static_cast<size_t>(c.w * c.h), 255)};
        const auto grey = fit(white);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(grey[static_cast<size_t>(y * 128 + x)], inside ? 255 : 0) << x << "," << y;
            }
    }
    // Halved: the mean of each two by two.
    Grey checker{256, 256, std::vector<uint8_t>(256 * 256)};
    // Pixels with x + y odd are 200, so each two by two block holds two of 200 and two of 0, with
    // a mean of 100.
    for (int i = 0; i < 256 * 256; i++)
        checker.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>((i % 256 + i / 256) % 2 ? 200 : 0);
    for (uint8_t v : fit(checker))
        ASSERT_EQ(v, 100);
    // Enlarged 3 x 3 to 128 x 128: column 42 spans 126/128 to 129/128 of a
    // source pixel, two parts of the dark first column and one of the lit
    // middle one.
    const Grey three{3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}};
    const auto g = fit(three);
    // Row 64 lies wholly within the middle source row, so only the columns mix here: 42 gives 255
    // / 3 = 85, while 41 ends at 126/128 and is still all dark.
    EXPECT_EQ(g[64 * 128 + 64], 255);
    EXPECT_EQ(g[64 * 128 + 42], 85);
    EXPECT_EQ(g[64 * 128 + 41], 0);
    EXPECT_EQ(g[0], 0);
}
