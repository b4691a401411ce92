// Fonts from files and built in: exact glyphs of small BDF and PCF fixtures in
// every form PCF takes, the Debian X fonts against FreeType's own PCF driver
// (an independent reader), refusals of bad files with a reason, the built-in
// fonts as the classic tables hold them, and fallback.
#include <gtest/gtest.h>
#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "fonts.h"
#include "ostrel/text.h"

namespace {

const char *const kFixed6x13 = "/usr/share/fonts/X11/misc/6x13.pcf.gz";
const char *const kUnifont = "/usr/share/fonts/X11/misc/unifont.pcf.gz";
const char *const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

bool exists(const char *path)
{
    return access(path, R_OK) == 0;
}

// Glyphs that reach every corner of the format: bits across a byte boundary,
// offsets below and left of the origin, the highest code point the format
// holds (U+10FFFF in BDF, U+FFFF in PCF), and an unencoded glyph that must
// not be reachable.
std::vector<FixtureGlyph> fixture_glyphs(bool pcf = false)
{
    return {
        {'A', 6, 0, 0, {"..#..", ".#.#.", "#...#", "#####", "#...#"}},
        {pcf ? 0xFFFFu : 0x10FFFFu, 12, 1, -2, {"#.........#", ".#.......#.", "..#######..", "...#...#...", "....#.#....", "#....#....#",
                               "###########"}},
        {0xFFFFFFFF, 4, 0, 0, {"####", "####"}},
        {'g', 5, -1, -2, {".###", "#..#", ".###", "...#", "###."}},
    };
}

// What a glyph of the fixture looks like drawn at (x, y) with the font's
// ascent a: its rows at their offsets from the baseline, on a w x h sheet.
std::vector<std::string> expected(const FixtureGlyph &g, int x, int y, int ascent, int w, int h)
{
    std::vector<std::string> out(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    const int top = y + ascent - (g.bottom + g.height());
    for (int r = 0; r < g.height(); r++)
        for (int c = 0; c < g.width(); c++)
            if (g.rows[r][c] == '#' && top + r >= 0 && top + r < h && x + g.left + c >= 0 && x + g.left + c < w)
                out[top + r][x + g.left + c] = '#';
    return out;
}

std::string utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

void expect_fixture_glyphs(const ostrel_font *font, bool pcf = false)
{
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ostrel_font_ascent(font), 7);
    EXPECT_EQ(ostrel_font_height(font), 10);
    for (const FixtureGlyph &g : fixture_glyphs(pcf)) {
        if (g.cp == 0xFFFFFFFF)
            continue;
        SCOPED_TRACE(g.cp);
        Sheet s(24, 14);
        const std::string text = utf8(g.cp);
        EXPECT_EQ(ostrel_text_draw(&s.c, 3, 2, text.c_str(), font, OSTREL_LIT), g.advance);
        EXPECT_EQ(s.rows(0, 0, 24, 14), expected(g, 3, 2, 7, 24, 14));
    }
}

} // namespace

TEST(FontFiles, BdfGlyphsAreExact)
{
    OpenedFont f(bdf_text(fixture_glyphs(), 7, 3));
    ASSERT_NE(f.font, nullptr) << f.err;
    expect_fixture_glyphs(f.font);
}

// Every byte order, bit order, row padding, scan unit and metrics form of PCF
// reads as the same glyphs; FreeType's PCF driver, reading the same bytes,
// agrees that they are what the fixture says.
TEST(FontFiles, PcfGlyphsAreExactInEveryForm)
{
    FT_Library ft;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    for (bool msb_bytes : {true, false})
        for (bool msb_bits : {true, false})
            for (int pad : {1, 2, 4, 8})
                for (int unit : {1, 2, 4})
                    for (bool compressed : {true, false}) {
                        if (unit > pad)
                            continue;
                        SCOPED_TRACE(::testing::Message() << "msb bytes " << msb_bytes << " bits " << msb_bits
                                                          << " pad " << pad << " unit " << unit << " compressed "
                                                          << compressed);
                        const auto bytes = pcf_bytes(fixture_glyphs(true), 7, 3, {msb_bytes, msb_bits, pad, unit, compressed});
                        OpenedFont f(bytes);
                        ASSERT_NE(f.font, nullptr) << f.err;
                        expect_fixture_glyphs(f.font, true);

                        FT_Face face;
                        ASSERT_EQ(FT_New_Memory_Face(ft, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
                        ASSERT_EQ(FT_Select_Size(face, 0), 0);
                        ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
                        const FT_Bitmap &b = face->glyph->bitmap;
                        ASSERT_EQ(b.width, 4u);
                        ASSERT_EQ(b.rows, 5u);
                        EXPECT_EQ(face->glyph->bitmap_left, -1);
                        EXPECT_EQ(face->glyph->bitmap_top, 3);
                        for (unsigned r = 0; r < b.rows; r++)
                            for (unsigned c = 0; c < b.width; c++)
                                EXPECT_EQ((b.buffer[r * b.pitch + c / 8] >> (7 - c % 8)) & 1,
                                          fixture_glyphs()[3].rows[r][c] == '#' ? 1 : 0);
                        FT_Done_Face(face);
                    }
    FT_Done_FreeType(ft);
}

// The Debian X fonts, every code point they hold, drawn by this reader and by
// FreeType's: the same pixels at the same place, the same advance, the same
// ascent; a code point FreeType finds no glyph for draws the box here.
TEST(FontFiles, XFontsDrawAsFreeTypeReadsThem)
{
    for (const char *path : {kFixed6x13, kUnifont}) {
        SCOPED_TRACE(path);
        if (!exists(path))
            GTEST_SKIP() << path << " is not installed (scripts/install-deps test)";
        OpenedFont f(path);
        ASSERT_NE(f.font, nullptr) << f.err;
        FT_Library ft;
        FT_Face face;
        ASSERT_EQ(FT_Init_FreeType(&ft), 0);
        ASSERT_EQ(FT_New_Face(ft, path, 0, &face), 0);
        ASSERT_EQ(FT_Select_Size(face, 0), 0);
        ASSERT_EQ(ostrel_font_ascent(f.font), (face->size->metrics.ascender + 63) >> 6);

        constexpr int W = 40, H = 40, X = 8, Y = 8;
        const int baseline = Y + ostrel_font_ascent(f.font);
        Sheet box(W, H);
        ostrel_text_draw(&box.c, X, Y, "\xF4\x8F\xBF\xBF", f.font, OSTREL_LIT); // U+10FFFF: no PCF holds it
        int glyphs = 0, mismatched = 0;
        for (uint32_t cp = 0x20; cp <= 0xFFFF; cp++) {
            if ((cp >= 0x7F && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF))
                continue;
            Sheet mine(W, H);
            const std::string text = utf8(cp);
            const int advance = ostrel_text_draw(&mine.c, X, Y, text.c_str(), f.font, OSTREL_LIT);
            const FT_UInt index = FT_Get_Char_Index(face, cp);
            if (index == 0) {
                if (mine.bytes != box.bytes && mismatched++ < 5)
                    ADD_FAILURE() << "U+" << std::hex << cp << ": FreeType has no glyph, this reader drew one";
                continue;
            }
            glyphs++;
            ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
            const FT_GlyphSlot g = face->glyph;
            Sheet theirs(W, H);
            for (unsigned r = 0; r < g->bitmap.rows; r++)
                for (unsigned c = 0; c < g->bitmap.width; c++)
                    if ((g->bitmap.buffer[r * g->bitmap.pitch + c / 8] >> (7 - c % 8)) & 1)
                        ostrel_canvas_pixel(&theirs.c, X + g->bitmap_left + static_cast<int>(c),
                                            baseline - g->bitmap_top + static_cast<int>(r), OSTREL_LIT);
            if ((mine.bytes != theirs.bytes || advance != g->advance.x >> 6) && mismatched++ < 5)
                ADD_FAILURE() << "U+" << std::hex << cp << ": drawn or advanced unlike FreeType's";
        }
        EXPECT_GT(glyphs, 500);
        FT_Done_Face(face);
        FT_Done_FreeType(ft);
    }
}

TEST(FontFiles, OutlineFontsRenderAtThePixelSize)
{
    if (!exists(kDejaVuMono))
        GTEST_SKIP() << kDejaVuMono << " is not installed (scripts/install-deps test)";
    OpenedFont small(kDejaVuMono, 10), large(kDejaVuMono, 20);
    ASSERT_NE(small.font, nullptr) << small.err;
    ASSERT_NE(large.font, nullptr) << large.err;
    // A monospaced font: every glyph advances alike, about 0.6 em.
    EXPECT_EQ(ostrel_text_width("iiii", small.font), 4 * ostrel_text_width("M", small.font));
    EXPECT_EQ(ostrel_text_width("M", small.font), 6);
    EXPECT_EQ(ostrel_text_width("M", large.font), 12);
    EXPECT_GT(ostrel_font_height(large.font), ostrel_font_height(small.font) + 8);
    // A capital stands on the baseline: its lowest ink is the row above it.
    Sheet s(40, 40);
    ostrel_text_draw(&s.c, 0, 0, "H", large.font, OSTREL_LIT);
    int lowest = -1, lit = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            if (ostrel_canvas_get(&s.c, x, y))
                lowest = y, lit++;
    EXPECT_EQ(lowest, ostrel_font_ascent(large.font) - 1);
    EXPECT_GT(lit, 30);

    for (int size : {0, -3, 257}) {
        OpenedFont bad(kDejaVuMono, size);
        EXPECT_EQ(bad.font, nullptr) << size;
        EXPECT_NE(bad.err.find("pixel size"), std::string::npos) << bad.err;
    }
}

namespace {

std::string replaced(std::string s, const std::string &from, const std::string &to)
{
    const size_t at = s.find(from);
    if (at == std::string::npos)
        std::abort();
    return s.replace(at, from.size(), to);
}

std::vector<uint8_t> gzipped(const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(in.size())) + 64);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Offsets of a PCF fixture's fields, found by walking it as the format says.
struct PcfLayout {
    std::vector<uint8_t> bytes;
    size_t table(uint32_t type) const // offset of the table's directory entry
    {
        for (size_t i = 0; i < bytes[4]; i++)
            if (bytes[8 + 16 * i] == type)
                return 8 + 16 * i;
        std::abort();
    }
    uint32_t get32(size_t at) const
    {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    void set32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void set32be(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
    }
    size_t contents(uint32_t type) const { return get32(table(type) + 12) + 4; } // past the format word
};

} // namespace

// Bad files are refused, with a reason that says what is wrong.
TEST(FontFiles, BadFilesAreRefusedWithAReason)
{
    const std::string bdf = bdf_text(fixture_glyphs(), 7, 3);
    PcfLayout pcf{pcf_bytes(fixture_glyphs(true), 7, 3, {true, true, 4, 1, false})};
    auto pcf_with = [&](auto change) {
        PcfLayout p = pcf;
        change(p);
        return p.bytes;
    };
    struct Row {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    auto text = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const Row rows[] = {
        {"empty file", {}, "not a font file"},
        {"not a font", text("hello, world\n"), "not a font file"},
        {"BDF glyph wider than 256", text(replaced(bdf, "BBX 5 5 0 0", "BBX 257 5 0 0")), "above 256 x 256"},
        {"BDF glyph taller than 256", text(replaced(bdf, "BBX 5 5 0 0", "BBX 5 300 0 0")), "above 256 x 256"},
        {"BDF more than 65536 glyphs", text(replaced(bdf, "CHARS 4", "CHARS 65537")), "more than 65536"},
        {"BDF fewer glyphs than CHARS", text(replaced(bdf, "CHARS 4", "CHARS 5")), "the file has 4"},
        {"BDF more glyphs than CHARS", text(replaced(bdf, "CHARS 4", "CHARS 3")), "more glyphs than CHARS"},
        {"BDF properties miscounted", text(replaced(bdf, "STARTPROPERTIES 4", "STARTPROPERTIES 5")), "the file has 4"},
        {"BDF bitmap rows short", text(replaced(bdf, "BBX 5 5 0 0", "BBX 5 6 0 0")), "BBX says 6"},
        {"BDF bitmap rows long", text(replaced(bdf, "BBX 5 5 0 0", "BBX 5 4 0 0")), "more rows than BBX"},
        {"BDF row hex digits", text(replaced(bdf, "BBX 5 5 0 0", "BBX 9 5 0 0")), "hex digits"},
        {"BDF row not hex", text(replaced(bdf, "\n20\n", "\nZ0\n")), "not hex"},
        {"BDF code point above U+10FFFF", text(replaced(bdf, "ENCODING 1114111", "ENCODING 1114112")), "no code point"},
        {"BDF offset far away", text(replaced(bdf, "BBX 5 5 0 0", "BBX 5 5 0 99999")), "too far"},
        {"BDF not Unicode", text(bdf_text(fixture_glyphs(), 7, 3, "KOI8")), "not Unicode"},
        {"BDF no ENDFONT", text(replaced(bdf, "ENDFONT\n", "")), "truncated"},
        {"PCF more than 65536 glyphs", pcf_with([](PcfLayout &p) { p.set32be(p.contents(4), 70000); }),
         "more than 65536"},
        {"PCF more glyphs than the metrics hold", pcf_with([](PcfLayout &p) { p.set32be(p.contents(4), 900); }),
         "more than it holds"},
        {"PCF bitmap count not the metrics'", pcf_with([](PcfLayout &p) { p.set32be(p.contents(8), 3); }),
         "the metrics table 4"},
        {"PCF bitmap offset outside the data", pcf_with([](PcfLayout &p) { p.set32be(p.contents(8) + 4, 5000); }),
         "outside the bitmap data"},
        {"PCF glyphs overlapping beyond the data",
         pcf_with([](PcfLayout &p) {
             for (int i = 0; i < 4; i++)
                 p.set32be(p.contents(8) + 4 + 4 * i, 0);
             p.set32be(p.contents(8) + 4 + 16 + 8, 40); // the data now ends within the glyphs together
         }),
         "outside the bitmap data"},
        {"PCF glyph above 256", pcf_with([](PcfLayout &p) { p.bytes[p.contents(4) + 4 + 2] = 0x03; }),
         "above 256 x 256"},
        {"PCF table past the end", pcf_with([](PcfLayout &p) { p.set32(p.table(8) + 12, 1u << 30); }), "truncated"},
        {"PCF table over the directory", pcf_with([](PcfLayout &p) { p.set32(p.table(8) + 12, 12); }),
         "over the directory"},
        {"PCF format word not the directory's", pcf_with([](PcfLayout &p) { p.set32(p.table(8) + 4, 0x0F); }),
         "the directory"},
        {"PCF code naming a missing glyph",
         pcf_with([](PcfLayout &p) {
             const size_t at = p.contents(32) + 10 + 2 * 'A';
             p.bytes[at] = 0, p.bytes[at + 1] = 9;
         }),
         "names glyph 9 of 4"},
        {"PCF no encodings", pcf_with([](PcfLayout &p) { p.bytes[p.table(32)] = 0x40; }), "no encodings table"},
        {"PCF huge table count", pcf_with([](PcfLayout &p) { p.set32(4, 100000); }), "a directory of"},
        {"gzip truncated", [&] {
             auto z = gzipped(pcf.bytes);
             z.resize(z.size() / 2);
             return z;
         }(), "truncated gzip"},
        {"gzip of something else", gzipped(text("hello")), "holds no BDF or PCF"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        OpenedFont f(r.bytes);
        EXPECT_EQ(f.font, nullptr);
        EXPECT_NE(f.err.find(r.reason), std::string::npos) << f.err;
        EXPECT_EQ(f.err.rfind("/tmp/ostrel_font_", 0), 0u) << "the reason names the file: " << f.err;
    }
    // The sound ones they were made from are read, also gzipped.
    OpenedFont good_pcf(gzipped(pcf.bytes)), good_bdf(bdf);
    expect_fixture_glyphs(good_pcf.font, true);
    expect_fixture_glyphs(good_bdf.font);
    OpenedFont missing("/nonexistent/font.bdf");
    EXPECT_EQ(missing.err, "/nonexistent/font.bdf: No such file or directory");
}

// A file cut anywhere is refused, never read past its end (the sanitizers
// and valgrind watch the reads).
TEST(FontFiles, EveryTruncationIsRefused)
{
    const std::string bdf = bdf_text(fixture_glyphs(), 7, 3);
    // The glyphs of the first plane only, for a file of a few hundred bytes.
    std::vector<FixtureGlyph> glyphs = fixture_glyphs(true);
    glyphs.erase(glyphs.begin() + 1);
    const auto pcf = pcf_bytes(glyphs, 7, 3);
    for (size_t n = 0; n + 1 < bdf.size(); n++) {
        OpenedFont f(bdf.substr(0, n));
        EXPECT_EQ(f.font, nullptr) << "BDF cut at " << n;
    }
    // Up to the end of its last table (the padding after it holds nothing).
    const PcfLayout layout{pcf};
    size_t end = 0;
    for (size_t i = 0; i < pcf[4]; i++)
        end = std::max<size_t>(end, layout.get32(8 + 16 * i + 12) + layout.get32(8 + 16 * i + 8));
    ASSERT_LE(end, pcf.size());
    for (size_t n = 0; n < end; n++) {
        OpenedFont f(std::vector<uint8_t>(pcf.begin(), pcf.begin() + static_cast<long>(n)));
        EXPECT_EQ(f.font, nullptr) << "PCF cut at " << n;
    }
}

namespace {

// The rows of a built-in glyph as its table stores them.
std::vector<std::string> table_rows(const uint8_t *glyph, int w, int h)
{
    std::vector<std::string> out;
    const int stride = (w + 7) / 8;
    for (int r = 0; r < h; r++) {
        std::string row;
        for (int c = 0; c < w; c++)
            row += (glyph[r * stride + c / 8] >> (7 - c % 8)) & 1 ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

} // namespace

// The built-in fonts draw the classic tables cell for cell; those of 12 and 24
// hold the Chinese characters too, on the same baseline.
TEST(BuiltinFonts, DrawTheTablesCells)
{
    struct Row {
        int height;
        const sFONT *ascii;
        int ascent, line; // of the whole font
    };
    // Font12CN's ink lies in rows 4 to 18 of its cell, on the baseline under
    // row 17 (14 rows above it, 1 below); Font24CN's in rows 5 to 36, baseline
    // under row 32.
    const Row rows[] = {{8, &Font8, 6, 8}, {12, &Font12, 14, 17}, {16, &Font16, 11, 16}, {20, &Font20, 15, 20},
                        {24, &Font24, 28, 33}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.height);
        const ostrel_font *f = ostrel_font_builtin(r.height);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(ostrel_font_ascent(f), r.ascent);
        EXPECT_EQ(ostrel_font_height(f), r.line);
        const int w = r.ascii->Width, h = r.ascii->Height, cell = h * ((w + 7) / 8);
        // A cell's top is its ascent above the baseline; the baseline is the
        // font's ascent below y.
        const int top = r.ascent - (r.height == 12 ? 9 : r.height == 24 ? 19 : r.ascent);
        for (char c : {'A', '0', 'g', '~'}) {
            Sheet s(w + 4, r.line + 4);
            const char text[2] = {c, 0};
            EXPECT_EQ(ostrel_text_draw(&s.c, 2, 1, text, f, OSTREL_LIT), w);
            EXPECT_EQ(s.rows(2, 1 + top, w, h), table_rows(r.ascii->table + (c - 32) * cell, w, h)) << c;
        }
    }
    EXPECT_EQ(ostrel_font_builtin(7), nullptr);
    EXPECT_EQ(ostrel_font_builtin(0), nullptr);
    EXPECT_EQ(ostrel_font_builtin(32), nullptr);

    // 树 (GB2312 CA F7) is entry 2 of Font12CN and 16 of Font24CN: drawn, it
    // is the entry's ink rows, advancing the cell's width.
    struct Cn {
        int height;
        const CH_CN *entry;
        const cFONT *font;
        int first_row, baseline_row;
    };
    for (const Cn &k : {Cn{12, &Font12CN_Table[2], &Font12CN, 4, 18}, Cn{24, &Font24CN_Table[16], &Font24CN, 5, 33}}) {
        SCOPED_TRACE(k.height);
        const ostrel_font *f = ostrel_font_builtin(k.height);
        Sheet s(k.font->Width + 2, k.font->Height + 2);
        EXPECT_EQ(ostrel_text_draw(&s.c, 0, 0, "树", f, OSTREL_LIT), k.font->Width);
        const auto cell = table_rows(reinterpret_cast<const uint8_t *>(k.entry->matrix), k.font->Width, k.font->Height);
        // Cell row r lands at r - baseline_row + ascent.
        const int shift = ostrel_font_ascent(f) - k.baseline_row;
        for (int r = 0; r < k.font->Height; r++) {
            const int y = r + shift;
            if (y >= 0 && y < s.h)
                EXPECT_EQ(s.rows(0, y, k.font->Width, 1)[0], cell[r]) << "cell row " << r;
            else
                EXPECT_EQ(cell[r], std::string(k.font->Width, '.')) << "cell row " << r << " has ink off the line";
        }
    }
}

TEST(Fallback, MissingGlyphsComeFromTheNextFont)
{
    OpenedFont latin(bdf_text(fixture_glyphs(), 7, 3)), cjk(bdf_text({{0x4E2D, 9, 0, -1, {"#######", "#.....#",
                                                                                        "#######"}}}, 12, 1));
    ASSERT_NE(latin.font, nullptr) << latin.err;
    ASSERT_NE(cjk.font, nullptr) << cjk.err;
    const int box = ostrel_text_width("中", latin.font);
    EXPECT_EQ(ostrel_font_fallback(latin.font, cjk.font), 0);
    // The line holds both: the larger ascent and descent.
    EXPECT_EQ(ostrel_font_ascent(latin.font), 12);
    EXPECT_EQ(ostrel_font_height(latin.font), 15);
    EXPECT_EQ(ostrel_text_width("A中", latin.font), 6 + 9);
    Sheet s(30, 20);
    ostrel_text_draw(&s.c, 0, 0, "A中", latin.font, OSTREL_LIT);
    EXPECT_EQ(s.rows(6, 10, 7, 3), (std::vector<std::string>{"#######", "#.....#", "#######"}));
    EXPECT_EQ(s.rows(0, 7, 5, 5), fixture_glyphs()[0].rows); // A on the common baseline (row 12)

    // No loops, and built-in fonts stay as they are.
    EXPECT_EQ(ostrel_font_fallback(cjk.font, latin.font), 1);
    EXPECT_EQ(ostrel_font_fallback(latin.font, latin.font), 1);
    EXPECT_EQ(ostrel_font_fallback(const_cast<ostrel_font *>(ostrel_font_builtin(8)), cjk.font), 1);
    EXPECT_EQ(ostrel_font_fallback(cjk.font, ostrel_font_builtin(12)), 0);
    EXPECT_EQ(ostrel_text_width("中树", latin.font), 9 + 16);
    ostrel_font_close(const_cast<ostrel_font *>(ostrel_font_builtin(12))); // left alone
    EXPECT_EQ(ostrel_text_width("树", ostrel_font_builtin(12)), 16);
    EXPECT_EQ(ostrel_font_fallback(latin.font, nullptr), 0);
    EXPECT_EQ(ostrel_text_width("中", latin.font), box);
}

// Unifont behind an X Latin font: Chinese text in a real pair of fonts.
TEST(Fallback, UnifontBehindAnXFont)
{
    if (!exists(kFixed6x13) || !exists(kUnifont))
        GTEST_SKIP() << "xfonts-base or xfonts-unifont is not installed (scripts/install-deps test)";
    OpenedFont latin(kFixed6x13), cjk(kUnifont);
    ASSERT_NE(latin.font, nullptr) << latin.err;
    ASSERT_NE(cjk.font, nullptr) << cjk.err;
    ASSERT_EQ(ostrel_font_fallback(latin.font, cjk.font), 0);
    EXPECT_EQ(ostrel_text_width("ab你好", latin.font), 6 + 6 + 16 + 16);
    EXPECT_EQ(ostrel_font_height(latin.font), 16);
}
