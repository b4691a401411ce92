// Characters, Latin and Chinese strings, numbers and times: the glyph cells
// and where they land, wrapping, colours and transparency, and the texts of
// numbers. The fonts are made here, with the cell sizes of the real ones, so
// that each glyph says which character it is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "GUI_Paint.h"
#include "paint_canvas.h"

namespace {

// A glyph as rows of '#' (ink) and '.' (background).
using Rows = std::vector<std::string>;

// The font bitmap layout: ceil(w / 8) bytes per row, most significant bit leftmost.
std::vector<uint8_t> encode(const Rows &rows, int w)
{
    const int per_row = (w + 7) / 8;
    std::vector<uint8_t> out(rows.size() * static_cast<size_t>(per_row), 0);
    for (size_t r = 0; r < rows.size(); r++)
        for (int c = 0; c < w; c++)
            if (rows[r][static_cast<size_t>(c)] == '#')
                out[r * static_cast<size_t>(per_row) + static_cast<size_t>(c / 8)] |= static_cast<uint8_t>(0x80 >> (c % 8));
    return out;
}

Rows blank(int w, int h)
{
    return Rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

// A glyph that names its character: column 0 holds a mark in row 0 and the
// seven bits of the value in rows 1 to 7, most significant first.
Rows code_glyph(int value, int w, int h)
{
    Rows g = blank(w, h);
    g[0][0] = '#';
    for (int r = 1; r <= 7; r++)
        if (value & (1 << (7 - r)))
            g[static_cast<size_t>(r)][0] = '#';
    return g;
}

Pixels from_rows(const Rows &rows, int x0, int y0)
{
    Pixels out;
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++)
            if (rows[r][c] == '#')
                out.insert({x0 + static_cast<int>(c), y0 + static_cast<int>(r)});
    return out;
}

// The 95 glyphs of an ASCII font, drawn by glyph(code), in a table of
// exactly their size.
struct AsciiFont {
    AsciiFont(uint16_t w, uint16_t h, const std::function<Rows(int)> &glyph)
    {
        for (int code = 32; code <= 126; code++) {
            const std::vector<uint8_t> g = encode(glyph(code), w);
            table.insert(table.end(), g.begin(), g.end());
        }
        font = {table.data(), w, h};
    }
    std::vector<uint8_t> table;
    sFONT font;
};

AsciiFont code_font(uint16_t w, uint16_t h)
{
    return AsciiFont(w, h, [=](int code) { return code_glyph(code, w, h); });
}

// A glyph-table font with the given keys (two bytes each) and glyphs.
struct TableFont {
    TableFont(uint16_t ascii_w, uint16_t w, uint16_t h, const std::vector<std::pair<std::string, Rows>> &entries)
    {
        for (const auto &[key, rows] : entries) {
            CH_CN e{};
            e.index[0] = key[0];
            e.index[1] = key[1];
            const std::vector<uint8_t> g = encode(rows, w);
            std::copy(g.begin(), g.end(), e.matrix);
            table.push_back(e);
        }
        font = {table.data(), static_cast<uint16_t>(table.size()), ascii_w, w, h};
    }
    std::vector<CH_CN> table;
    cFONT font;
};

// Keys in the order of the small Chinese font; each entry's glyph names its
// position in the table plus one.
const std::vector<std::string> kKeys12 = {"\xC4\xE3", "\xBA\xC3", "\xCA\xF7", "\xDD\xAE", "\xC5\xC9",
                                          std::string("a\0", 2), std::string("b\0", 2), std::string("c\0", 2),
                                          std::string("A\0", 2)};
enum { NI = 1, HAO, SHU, MEI, PAI, LA, LB, LC, UA }; // the glyphs' values

TableFont code_table_font(uint16_t ascii_w, uint16_t w, uint16_t h, const std::vector<std::string> &keys)
{
    std::vector<std::pair<std::string, Rows>> entries;
    for (size_t i = 0; i < keys.size(); i++)
        entries.push_back({keys[i], code_glyph(static_cast<int>(i) + 1, w, h)});
    return TableFont(ascii_w, w, h, entries);
}

struct Cell {
    int x, y, value;
};

// The cells of text on one line from (x0, y), one advance apart.
std::vector<Cell> line(int x0, int y, int advance, const std::string &text)
{
    std::vector<Cell> out;
    for (size_t i = 0; i < text.size(); i++)
        out.push_back({x0 + advance * static_cast<int>(i), y, static_cast<unsigned char>(text[i])});
    return out;
}

// The ink of code glyphs at these cells; a later cell at the same place
// replaces an earlier one (they are drawn opaque where that matters).
Pixels cells(const std::vector<Cell> &list)
{
    std::map<Pixel, int> last;
    for (const Cell &c : list)
        last[{c.x, c.y}] = c.value;
    Pixels out;
    for (const auto &[at, value] : last)
        out.merge(from_rows(code_glyph(value, 1, 8), at.first, at.second));
    return out;
}

// The characters of code glyphs in a row of cells from (x0, y), up to the
// first cell without a mark.
std::string read_text(const Canvas &c, int x0, int y, int advance, int width)
{
    std::string out;
    for (int x = x0; x < width && c.at(x, y); x += advance) {
        int value = 0;
        for (int r = 1; r <= 7; r++)
            value = value << 1 | (c.at(x, y + r) ? 1 : 0);
        out += static_cast<char>(value);
    }
    return out;
}

// The telling glyphs of the real fonts: A of the 5 x 8 and of the 11 x 16 font.
const Rows kA5x8 = {".##..", "..#..", ".#.#.", ".###.", "#...#", "##.##", ".....", "....."};
const Rows kA11x16 = {"...........", "...........", "..######...", "....####...", "....#..#...", "...##..##..",
                      "...##..##..", "...######..", "..##....##.", "..##....##.", ".####..####.",
                      "...........", "...........", "...........", "...........", "..........."};

AsciiFont only(uint16_t w, uint16_t h, char ch, const Rows &rows)
{
    return AsciiFont(w, h, [=](int code) { return code == ch ? rows : blank(w, h); });
}

} // namespace

TEST(PaintChar, GlyphRowsAreDrawnBitForBit)
{
    AsciiFont f8 = only(5, 8, 'A', kA5x8);
    EXPECT_EQ(std::vector<uint8_t>(f8.table.begin() + 264, f8.table.begin() + 272),
              (std::vector<uint8_t>{0x60, 0x20, 0x50, 0x70, 0x88, 0xD8, 0x00, 0x00}));
    Canvas c(128, 128);
    Paint_DrawChar(10, 17, 'A', &f8.font, WHITE, BLACK);
    EXPECT_EQ(c.rows(10, 17, 5, 8), kA5x8);
    EXPECT_EQ(c.lit(), from_rows(kA5x8, 10, 17));

    AsciiFont f16 = only(11, 16, 'A', kA11x16);
    Paint_Clear(BLACK);
    Paint_DrawChar(3, 4, 'A', &f16.font, WHITE, BLACK);
    EXPECT_EQ(c.lit(), from_rows(kA11x16, 3, 4));
}

// Set padding bits of a row's last byte are never drawn.
TEST(PaintChar, PaddingBitsAreNotDrawn)
{
    Rows full(24, std::string(17, '#'));
    AsciiFont f24 = only(17, 24, 'M', full);
    for (size_t i = 2; i < f24.table.size(); i += 3)
        f24.table[i] |= 0x7F;
    Canvas c(64, 64);
    Paint_DrawChar(5, 6, 'M', &f24.font, WHITE, BLACK);
    EXPECT_EQ(c.lit(), block(5, 6, 21, 29));
}

TEST(PaintChar, EveryCodeFindsItsOwnGlyph)
{
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{5, 8}, {7, 12}, {11, 16}, {14, 20}, {17, 24}}) {
        AsciiFont f = code_font(w, h);
        for (int code = 32; code <= 126; code++) {
            Canvas c(32, 32);
            Paint_DrawChar(1, 2, static_cast<char>(code), &f.font, WHITE, BLACK);
            ASSERT_EQ(read_text(c, 1, 2, w, 32), std::string(1, static_cast<char>(code))) << w << " x " << h;
            ASSERT_EQ(c.lit(), cells({{1, 2, code}})) << w << " x " << h << ", code " << code;
        }
    }
}

// The fonts hold 32 to 126 only: any other code draws nothing, not even an
// opaque background, and reads nothing outside the table. In a string the
// pen still advances over it.
TEST(PaintChar, CodesOutsideTheFontDrawNothing)
{
    AsciiFont f = AsciiFont(5, 8, [](int) { return Rows(8, "#####"); });
    Canvas c(64, 16);
    Paint_Clear(WHITE);
    for (int code : {0, 1, 31, 127, 128, 0xC4, 255})
        Paint_DrawChar(10, 2, static_cast<char>(code), &f.font, BLACK, BLACK);
    EXPECT_EQ(c.lit(), block(0, 0, 63, 15));

    AsciiFont cf = code_font(5, 8);
    Paint_Clear(BLACK);
    Paint_DrawString_EN(0, 0, "A\x01\x7F\xFF" "B", &cf.font, BLACK, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, 'A'}, {20, 0, 'B'}}));
}

TEST(PaintChar, ClippedAtTheEdgesNotMoved)
{
    AsciiFont f = only(5, 8, 'A', kA5x8);
    Canvas c(128, 128);
    Paint_DrawChar(126, 30, 'A', &f.font, WHITE, BLACK);
    Rows two;
    for (const std::string &row : kA5x8)
        two.push_back(row.substr(0, 2));
    EXPECT_EQ(c.lit(), from_rows(two, 126, 30));

    Paint_Clear(BLACK);
    Paint_DrawChar(40, 124, 'A', &f.font, WHITE, BLACK);
    EXPECT_EQ(c.lit(), from_rows(Rows(kA5x8.begin(), kA5x8.begin() + 4), 40, 124));

    // Beyond the image, and wrapped below zero, where the cell would otherwise
    // reach back into the image.
    Paint_Clear(BLACK);
    for (auto [x, y] : {std::pair<uint16_t, uint16_t>{129, 0}, {0, 129}, {65535, 0}, {0, 65534}})
        Paint_DrawChar(x, y, 'A', &f.font, WHITE, BLACK);
    EXPECT_TRUE(c.lit().empty());
}

TEST(PaintString, CellsOfTheExamples)
{
    struct Row {
        const char *what;
        uint16_t w, h, x, y;
        const char *text;
        std::vector<Cell> cells;
    };
    const std::vector<Row> rows = {
        {"hello world, 5 x 8",
         5,
         8,
         10,
         17,
         "hello world",
         {{10, 17, 'h'}, {15, 17, 'e'}, {20, 17, 'l'}, {25, 17, 'l'}, {30, 17, 'o'}, {35, 17, ' '},
          {40, 17, 'w'}, {45, 17, 'o'}, {50, 17, 'r'}, {55, 17, 'l'}, {60, 17, 'd'}}},
        {"tarvo, 11 x 16", 11, 16, 10, 0, "tarvo", {{10, 0, 't'}, {21, 0, 'a'}, {32, 0, 'r'}, {43, 0, 'v'}, {54, 0, 'o'}}},
        {"17 x 24 from 94: the second cell ends on the edge", 17, 24, 94, 0, "abc", {{94, 0, 'a'}, {111, 0, 'b'}, {94, 24, 'c'}}},
        {"17 x 24 from 100: the second cell wraps", 17, 24, 100, 0, "ab", {{100, 0, 'a'}, {100, 24, 'b'}}},
        {"wrapped lines start at the string's column",
         17,
         24,
         60,
         10,
         "abcdefghi",
         {{60, 10, 'a'}, {77, 10, 'b'}, {94, 10, 'c'}, {111, 10, 'd'}, {60, 34, 'e'}, {77, 34, 'f'},
          {94, 34, 'g'}, {111, 34, 'h'}, {60, 58, 'i'}}},
        {"past the bottom it starts again at the start",
         17,
         24,
         94,
         60,
         "abcdefg",
         {{94, 60, 'a'}, {111, 60, 'b'}, {94, 84, 'c'}, {111, 84, 'd'}, {94, 60, 'e'}, {111, 60, 'f'}, {94, 84, 'g'}}},
        {"first line does not fit: every cell at the start", 17, 24, 10, 110, "abc", {{10, 110, 'a'}, {10, 110, 'b'}, {10, 110, 'c'}}},
        {"cell wider than the room: a line per character",
         17,
         24,
         120,
         0,
         "abcdefg",
         {{120, 24, 'a'}, {120, 48, 'b'}, {120, 72, 'c'}, {120, 96, 'd'}, {120, 0, 'e'}, {120, 24, 'f'}, {120, 48, 'g'}}},
        {"a line feed is a character", 5, 8, 0, 0, "a\nb", {{0, 0, 'a'}, {10, 0, 'b'}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        AsciiFont f = code_font(r.w, r.h);
        Canvas c(128, 128);
        // Opaque, so that a character drawn over another replaces it.
        Paint_DrawString_EN(r.x, r.y, r.text, &f.font, BLACK, WHITE);
        EXPECT_EQ(c.lit(), cells(r.cells));
    }
}

// Colours: which parameter is the ink, which the background, and when the
// background is transparent (WHITE). A cell of two pixels: ink, background.
TEST(PaintText, InkBackgroundAndTransparency)
{
    AsciiFont f = AsciiFont(2, 1, [](int) { return Rows{"#."}; });
    TableFont cn(2, 2, 1, {{std::string("a\0", 2), Rows{"#."}}});
    PAINT_TIME t{2024, 1, 2, 12, 34, 56};
    using Draw = std::function<void(uint16_t fg, uint16_t bg)>;
    const std::map<std::string, Draw> ops = {
        {"char", [&](uint16_t fg, uint16_t bg) { Paint_DrawChar(0, 0, 'x', &f.font, fg, bg); }},
        {"string", [&](uint16_t fg, uint16_t bg) { Paint_DrawString_EN(0, 0, "x", &f.font, fg, bg); }},
        {"cn", [&](uint16_t fg, uint16_t bg) { Paint_DrawString_CN(0, 0, "a", &cn.font, fg, bg); }},
        {"num", [&](uint16_t fg, uint16_t bg) { Paint_DrawNum(0, 0, 7, &f.font, 0, fg, bg); }},
        {"time", [&](uint16_t fg, uint16_t bg) { Paint_DrawTime(0, 0, &t, &f.font, fg, bg); }},
    };
    constexpr uint16_t kUntouched = 0x0F0F;
    struct Row {
        const char *op;
        uint16_t fg, bg, ink, background;
    };
    const Row rows[] = {
        {"char", 0x1111, 0x2222, 0x1111, 0x2222},   {"char", 0x1111, WHITE, 0x1111, kUntouched},
        {"char", WHITE, BLACK, WHITE, BLACK},       {"string", 0x1111, 0x2222, 0x2222, 0x1111},
        {"string", WHITE, BLACK, BLACK, kUntouched}, {"string", BLACK, WHITE, WHITE, BLACK},
        {"cn", 0x1111, 0x2222, 0x1111, 0x2222},     {"cn", 0x1111, WHITE, 0x1111, kUntouched},
        {"cn", WHITE, 0x2222, WHITE, 0x2222},       {"num", 0x1111, 0x2222, 0x1111, 0x2222},
        {"num", WHITE, BLACK, WHITE, BLACK},        {"num", BLACK, WHITE, BLACK, kUntouched},
        {"time", 0x1111, 0x2222, 0x2222, 0x1111},   {"time", WHITE, 0x2222, 0x2222, kUntouched},
        {"time", 0x2222, WHITE, WHITE, 0x2222},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.op << " fg " << std::hex << r.fg << " bg " << r.bg);
        Canvas c(32, 4, 65);
        Paint_Clear(kUntouched);
        ops.at(r.op)(r.fg, r.bg);
        EXPECT_EQ(c.at(0, 0), r.ink);
        EXPECT_EQ(c.at(1, 0), r.background);
    }
}

TEST(PaintStringCn, CellsOfTheExamples)
{
    TableFont f12 = code_table_font(11, 16, 21, kKeys12);
    Canvas c(128, 128);
    Paint_DrawString_CN(10, 0, "abc\xC4\xE3\xBA\xC3", &f12.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{10, 0, LA}, {21, 0, LB}, {32, 0, LC}, {43, 0, NI}, {59, 0, HAO}}));

    // No glyph for the digit; the pen advances all the same.
    Paint_Clear(BLACK);
    Paint_DrawString_CN(0, 0, "a1b", &f12.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, LA}, {22, 0, LB}}));

    // An unknown two-byte character advances by the full cell.
    Paint_Clear(BLACK);
    Paint_DrawString_CN(0, 3, "\xC4\xE4" "A", &f12.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{16, 3, UA}}));

    // Nothing is tested against the image: a start beyond it draws nothing,
    // and cells are clipped where they overhang.
    Paint_Clear(BLACK);
    Paint_DrawString_CN(120, 200, "abc", &f12.font, WHITE, WHITE);
    Paint_DrawString_CN(120, 122, "ab", &f12.font, WHITE, WHITE);
    const Rows a = code_glyph(LA, 1, 8);
    EXPECT_EQ(c.lit(), from_rows(Rows(a.begin(), a.begin() + 6), 120, 122));
}

// 32 x 41 cells: opaque, on a white image, the cells show as dark blocks.
TEST(PaintStringCn, LargeCellsCoverTheirRows)
{
    const std::vector<std::string> keys = {"\xC4\xE3", "\xBA\xC3", "\xCA\xF7", "\xDD\xAE", "\xC5\xC9"};
    TableFont f24 = code_table_font(24, 32, 41, keys);
    ASSERT_LE(41 * 4u, sizeof(CH_CN::matrix));
    Canvas c(128, 128);
    Paint_Clear(WHITE);
    Paint_DrawString_CN(0, 20, "\xCA\xF7\xDD\xAE\xC5\xC9", &f24.font, WHITE, BLACK);
    Pixels want = block(0, 0, 127, 127);
    for (const Pixel &p : block(0, 20, 95, 60))
        want.erase(p);
    want.merge(cells({{0, 20, 3}, {32, 20, 4}, {64, 20, 5}}));
    EXPECT_EQ(c.lit(), want);
}

TEST(PaintStringCn, FirstMatchingEntryWins)
{
    TableFont f(11, 16, 21,
                {{std::string("a\0", 2), code_glyph(1, 16, 21)}, {std::string("a\0", 2), code_glyph(2, 16, 21)},
                 {"\xC4\xE3", code_glyph(3, 16, 21)}, {"\xC4\xE3", code_glyph(4, 16, 21)}});
    Canvas c(64, 32);
    Paint_DrawString_CN(0, 0, "a\xC4\xE3", &f.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, 1}, {11, 0, 3}}));
}

// A lead byte right before the terminator stops the scan there; the strings
// sit in buffers of their exact size, so a read past the end is caught.
TEST(PaintStringCn, LoneLeadByteBeforeTheEndStops)
{
    TableFont f12 = code_table_font(11, 16, 21, kKeys12);
    Canvas c(128, 32);
    const std::vector<char> a_lead = {'a', '\xC4', '\0'};
    Paint_DrawString_CN(0, 0, a_lead.data(), &f12.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, LA}}));

    Paint_Clear(BLACK);
    const std::vector<char> ni_lead = {'\xC4', '\xE3', '\xBA', '\0'};
    Paint_DrawString_CN(0, 0, ni_lead.data(), &f12.font, WHITE, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, NI}}));

    Paint_Clear(BLACK);
    const std::vector<char> lead = {'\xFF', '\0'};
    Paint_DrawString_CN(0, 0, lead.data(), &f12.font, WHITE, WHITE);
    EXPECT_TRUE(c.lit().empty());
}

// Cells wider than the advance: a later opaque cell paints over the columns it
// shares with the earlier one, a transparent one leaves them.
TEST(PaintText, LaterCellsPaintOverOverlappingColumns)
{
    const Rows wide = {std::string(16, '#')};
    const Rows mark = {std::string(1, '#') + std::string(15, '.')};
    TableFont cn(11, 16, 1, {{std::string("a\0", 2), wide}, {std::string("b\0", 2), mark}});
    Canvas c(64, 4);
    Paint_DrawString_CN(0, 0, "ab", &cn.font, WHITE, BLACK);
    EXPECT_EQ(c.rows(0, 0, 28, 1), Rows{std::string(12, '#') + std::string(16, '.')});
    Paint_Clear(BLACK);
    Paint_DrawString_CN(0, 0, "ab", &cn.font, WHITE, WHITE);
    EXPECT_EQ(c.rows(0, 0, 28, 1), Rows{std::string(16, '#') + std::string(12, '.')});

    // The first colon of a time, at 24 with 14-wide cells, over the hour's
    // second digit at 14 to 27.
    AsciiFont f = AsciiFont(14, 1, [](int code) { return Rows{code == '9' ? std::string(14, '#') : std::string(14, '.')}; });
    PAINT_TIME t{0, 0, 0, 9, 0, 0};
    Paint_Clear(BLACK);
    Paint_DrawTime(0, 0, &t, &f.font, BLACK, WHITE);
    EXPECT_EQ(c.rows(0, 0, 38, 1), Rows{std::string(14, '.') + std::string(10, '#') + std::string(14, '.')});
    Paint_Clear(BLACK);
    Paint_DrawTime(0, 0, &t, &f.font, WHITE, WHITE);
    EXPECT_EQ(c.rows(0, 0, 38, 1), Rows{std::string(14, '.') + std::string(14, '#') + std::string(10, '.')});
}

TEST(PaintTime, CellsAtTheNarrowedGaps)
{
    struct Row {
        uint16_t w, h;
        std::vector<int> offsets;
    };
    const Row rows[] = {{14, 20, {0, 14, 24, 35, 49, 60, 70, 84}}, {17, 24, {0, 17, 29, 42, 59, 72, 85, 102}}};
    PAINT_TIME t{2024, 6, 1, 9, 5, 30};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.w);
        AsciiFont f = code_font(r.w, r.h);
        Canvas c(128, 64);
        Paint_DrawTime(2, 3, &t, &f.font, BLACK, WHITE);
        const std::string text = "09:05:30";
        std::vector<Cell> want;
        for (size_t i = 0; i < text.size(); i++)
            want.push_back({2 + r.offsets[i], 3, text[i]});
        EXPECT_EQ(c.lit(), cells(want));
    }
}

// A field above 99 is drawn by its last two digits.
TEST(PaintTime, FieldsAboveNinetyNineShowTheirLastTwoDigits)
{
    AsciiFont f = code_font(14, 20);
    PAINT_TIME t{0, 0, 0, 123, 200, 255};
    Canvas c(128, 32);
    Paint_DrawTime(0, 0, &t, &f.font, BLACK, WHITE);
    EXPECT_EQ(c.lit(), cells({{0, 0, '2'}, {14, 0, '3'}, {24, 0, ':'}, {35, 0, '0'}, {49, 0, '0'}, {60, 0, ':'},
                              {70, 0, '5'}, {84, 0, '5'}}));
}

TEST(PaintNum, Texts)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double value;
        uint16_t digits;
        const char *text;
    };
    const Row rows[] = {
        // Truncated single-precision decimals.
        {123.456789, 4, "123.4567"},
        {987654, 5, "987654.00000"},
        {2.675, 2, "2.67"},
        {1.29, 2, "1.28"},
        {1.05, 2, "1.05"},
        {12.3, 3, "12.300"},
        {3.14159, 0, "3"},
        {0.05, 2, "0.05"},
        // 0.7f * 10 is 6.99999988 exactly, which single precision rounds to 7.
        {0.7, 1, "0.7"},
        {1.9, 1, "1.9"},
        // A leading 0 for an integer part of 0.
        {0.5, 1, "0.5"},
        {0, 2, "0.00"},
        {0, 0, "0"},
        {0.75, 0, "0"},
        // A minus sign, then the digits of the magnitude.
        {-2.5, 1, "-2.5"},
        {-0.5, 1, "-0.5"},
        {-7, 0, "-7"},
        {-1.29, 2, "-1.28"},
        {-0.0, 1, "0.0"},
        // The 32-bit range and beyond: the integer part is drawn whole below 2^64.
        {2147483647, 0, "2147483647"},
        {-2147483648.0, 0, "-2147483648"},
        {2147483648.5, 1, "2147483648.5"},
        {1e19, 0, "10000000000000000000"},
        {-18446744073709549568.0, 9, "-18446744073709549568.000000000"},
        {18446744073709551616.0, 2, "inf"},
        {-1e300, 2, "-inf"},
        {inf, 0, "inf"},
        {-inf, 3, "-inf"},
        {std::nan(""), 2, "nan"},
        // At most 9 decimals.
        {1.5, 9, "1.500000000"},
        {1.5, 12, "1.500000000"},
        {0.25, 65535, "0.250000000"},
    };
    AsciiFont f = code_font(5, 8);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " with " << r.digits << " decimals");
        Canvas c(256, 8);
        Paint_DrawNum(0, 0, r.value, &f.font, r.digits, WHITE, BLACK);
        EXPECT_EQ(read_text(c, 0, 0, 5, 256), r.text);
        EXPECT_EQ(c.lit(), cells(line(0, 0, 5, r.text)));
    }
}

// Numbers go through the string drawing, wrapping included; a start beyond
// the image draws nothing.
TEST(PaintNum, WrapsAndRefusesAStartBeyondTheImage)
{
    AsciiFont f = code_font(17, 24);
    Canvas c(128, 128);
    Paint_DrawNum(100, 0, 12.5, &f.font, 1, WHITE, BLACK);
    EXPECT_EQ(c.lit(), cells({{100, 0, '1'}, {100, 24, '2'}, {100, 48, '.'}, {100, 72, '5'}}));

    Paint_Clear(BLACK);
    Paint_DrawNum(129, 0, 1, &f.font, 0, WHITE, BLACK);
    Paint_DrawNum(0, 129, 1, &f.font, 0, WHITE, BLACK);
    EXPECT_TRUE(c.lit().empty());
}

// A null string, font or time is a caller's slip: nothing drawn, no crash.
TEST(PaintText, NullArgumentsDrawNothing)
{
    AsciiFont f = code_font(7, 8);
    PAINT_TIME t{2026, 12, 21, 10, 20, 30};
    Canvas c(128, 128);
    Paint_DrawString_EN(0, 0, nullptr, &f.font, WHITE, BLACK);
    Paint_DrawString_EN(0, 0, "ab", nullptr, WHITE, BLACK);
    Paint_DrawChar(0, 0, 'a', nullptr, WHITE, BLACK);
    Paint_DrawNum(0, 0, 12.5, nullptr, 1, WHITE, BLACK);
    Paint_DrawTime(0, 0, nullptr, &f.font, WHITE, BLACK);
    Paint_DrawTime(0, 0, &t, nullptr, WHITE, BLACK);
    Paint_DrawString_CN(0, 0, nullptr, &Font12CN, WHITE, BLACK);
    Paint_DrawString_CN(0, 0, "ab", nullptr, WHITE, BLACK);
    Paint_DrawBitMap(nullptr);
    EXPECT_TRUE(c.unchanged());
}

class PaintTextOnPanel : public PanelTest {};

TEST_F(PaintTextOnPanel, TextAppearsWhereItWasDrawn)
{
    AsciiFont f = only(5, 8, 'A', kA5x8);
    TableFont cn = code_table_font(11, 16, 21, kKeys12);
    Canvas image = panel_image();
    Paint_DrawString_EN(10, 17, "AA", &f.font, BLACK, WHITE);
    Paint_DrawString_CN(100, 100, "a\xC4\xE3", &cn.font, WHITE, WHITE);
    Pixels want = from_rows(kA5x8, 10, 17);
    want.merge(from_rows(kA5x8, 15, 17));
    want.merge(cells({{100, 100, LA}, {111, 100, NI}}));
    EXPECT_EQ(lit(show(image)), want);
}
