// The seven built-in fonts: table layout, the rows every renderer relies on,
// and the limits within which the glyphs keep their ink.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fonts.h"

namespace {

// Checks bitmap font tables against values written out here. One parameterised suite covers tables
// whose glyphs are found by arithmetic on the character code, another covers tables whose entries
// carry a two-byte key and their own matrix, and two plain tests pin a few glyphs byte for byte.
// The small helpers hold the layout both suites rely on: rows follow one another from the top,
// each padded to whole bytes, so 11 pixels take 2 bytes and 17 take 3. The cases are constant and
// no test leaves state behind, so they can run in any order.
int row_bytes(int width) { return (width + 7) / 8; }

// The leftmost pixel is the high bit of its byte. With width 11, column 9 of row 2 is byte 2 * 2 +
// 1 = 5, mask 0x40. Nothing checks x and y, so the caller keeps them inside the cell.
bool ink_at(const uint8_t *glyph, int width, int x, int y)
{
    return glyph[y * row_bytes(width) + x / 8] & (0x80 >> (x % 8));
}

bool has_ink(const uint8_t *glyph, int bytes)
{
    for (int i = 0; i < bytes; i++)
        if (glyph[i])
            return true;
    return false;
}

// Bits of each row's last byte that lie beyond the width.
bool padding_clear(const uint8_t *glyph, int width, int height)
{
    const int stride = row_bytes(width);
    // Width 11 leaves 3 pixels in the last byte, so the mask is 0xFF >> 3 = 0x1F. A width that
    // fills its last byte shifts by 8 instead, which gives 0 and lets the check pass; a shift by 0
    // would flag real pixels.
    const uint8_t pad = static_cast<uint8_t>(0xFF >> (width % 8 ? width % 8 : 8));
    for (int y = 0; y < height; y++)
        if (glyph[y * stride + stride - 1] & pad)
            return false;
    return true;
}

// The expected sizes are literals rather than taken from the descriptor, so a change in the font
// data shows up as a mismatch. table_bytes comes from sizeof on the array itself, which the
// pointer in table could not give.
struct AsciiCase {
    const char *name;
    const sFONT *font;
    const uint8_t *table;
    size_t table_bytes;
    uint16_t width, height;
    int glyph_bytes;
};

const AsciiCase kAscii[] = {
    {"Font8", &Font8, Font8_Table, sizeof Font8_Table, 5, 8, 8},
    {"Font12", &Font12, Font12_Table, sizeof Font12_Table, 7, 12, 12},
    {"Font16", &Font16, Font16_Table, sizeof Font16_Table, 11, 16, 32},
    {"Font20", &Font20, Font20_Table, sizeof Font20_Table, 14, 20, 40},
    {"Font24", &Font24, Font24_Table, sizeof Font24_Table, 17, 24, 72},
};

// googletest finds this by argument lookup, so it has to stay in the namespace of AsciiCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const AsciiCase &c, std::ostream *os) { *os << c.name; }

class AsciiFont : public testing::TestWithParam<AsciiCase> {
protected:
    // Tables start at the space, code 32, so 'A' in a font of 32-byte glyphs is at 33 * 32 = 1056.
    // Valid codes are 32 to 126; others point outside the table.
    const uint8_t *glyph(int code) const { return GetParam().table + (code - 32) * GetParam().glyph_bytes; }
};

TEST_P(AsciiFont, DescriptorPointsAtA95GlyphTable)
{
    const AsciiCase &c = GetParam();
    EXPECT_EQ(c.font->table, c.table);
    EXPECT_EQ(c.font->Width, c.width);
    EXPECT_EQ(c.font->Height, c.height);
    EXPECT_EQ(c.glyph_bytes, c.height * row_bytes(c.width));
    // Codes 32 to 126 make 95 glyphs. For Font24 a glyph is 24 rows of 3 bytes, 72 in all, and the
    // table 6840.
    EXPECT_EQ(c.table_bytes, static_cast<size_t>(95 * c.glyph_bytes));
}

TEST_P(AsciiFont, SpaceIsEmptyAndTildeEndsTheTable)
{
    const AsciiCase &c = GetParam();
    EXPECT_FALSE(has_ink(glyph(' '), c.glyph_bytes));
    EXPECT_TRUE(has_ink(glyph('~'), c.glyph_bytes));
    EXPECT_EQ(glyph('~') + c.glyph_bytes, c.table + c.table_bytes);
}

TEST_P(AsciiFont, EveryOtherGlyphHasInkOfItsOwn)
{
    const AsciiCase &c = GetParam();
    std::set<std::string> seen;
    for (int code = 33; code <= 126; code++) {
        const uint8_t *g = glyph(code);
        EXPECT_TRUE(has_ink(g, c.glyph_bytes)) << "code " << code;
        // The explicit length keeps zero bytes in the string, which would otherwise end at the
        // first empty row. emplace reports false when an equal glyph is already in the set.
        EXPECT_TRUE(seen.emplace(reinterpret_cast<const char *>(g), c.glyph_bytes).second)
            << "code " << code << " repeats an earlier glyph";
    }
}

TEST_P(AsciiFont, PaddingBitsAreClear)
{
    const AsciiCase &c = GetParam();
    for (int code = 32; code <= 126; code++)
        EXPECT_TRUE(padding_clear(glyph(code), c.width, c.height)) << "code " << code;
}

INSTANTIATE_TEST_SUITE_P(Fonts, AsciiFont, testing::ValuesIn(kAscii),
                         [](const testing::TestParamInfo<AsciiCase> &i) { return std::string(i.param.name); });

// A glyph pinned by its bytes; offset counts bytes from the start of the table, so 264 in Font8 is
// (65 - 32) * 8.
struct TellingGlyph {
    const char *name;
    const uint8_t *table;
    int offset;
    std::vector<uint8_t> bytes;
};

TEST(FontGlyphs, TellingRowsAreExact)
{
    const TellingGlyph cases[] = {
        {"Font8 A", Font8_Table, 264, {0x60, 0x20, 0x50, 0x70, 0x88, 0xD8, 0x00, 0x00}},
        {"Font12 0", Font12_Table, (48 - 32) * 12,
         {0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00, 0x00, 0x00}},
        {"Font16 A", Font16_Table, (65 - 32) * 32,
         {0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x0F, 0x00, 0x09, 0x00, 0x19, 0x80, 0x19, 0x80, 0x1F, 0x80,
          0x30, 0xC0, 0x30, 0xC0, 0x79, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const TellingGlyph &c : cases)
        EXPECT_EQ(std::vector<uint8_t>(c.table + c.offset, c.table + c.offset + c.bytes.size()), c.bytes) << c.name;
}

TEST(FontGlyphs, Font12CNLetterAIsExact)
{
    const CH_CN &e = Font12CN_Table[5];
    EXPECT_EQ(e.index[0], 'a');
    EXPECT_EQ(e.index[1], '\0');
    std::vector<uint8_t> want(166, 0);
    const uint8_t rows[] = {0x3E, 0x00, 0x67, 0x00, 0x07, 0x80, 0x0F, 0x80, 0x7F,
                            0x80, 0xE3, 0x80, 0xE7, 0x80, 0xE7, 0x80, 0x7F, 0x80};
    // The letter's nine inked rows start at row 8, with two bytes to a row, so they fill bytes 16
    // to 33. All the rest of the matrix must be zero.
    memcpy(want.data() + 8 * 2, rows, sizeof rows);
    const auto *m = reinterpret_cast<const uint8_t *>(e.matrix);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 166), want);
}

// Row and column limits are inclusive and count from 0. The keys are listed in table order,
// because the test compares them by position.
struct TableCase {
    const char *name;
    const cFONT *font;
    const CH_CN *table;
    size_t entries;
    uint16_t ascii_width, width, height;
    std::vector<std::vector<uint8_t>> keys; // 树 is CA F7 in both, at entries 2 and 16
    int ink_top, ink_bottom;                          // every glyph
    int latin_top, latin_bottom, latin_last_column;   // the one-byte entries
};

const TableCase kTables[] = {
    {"Font12CN", &Font12CN, Font12CN_Table, sizeof Font12CN_Table / sizeof(CH_CN), 11, 16, 21,
     {{0xC4, 0xE3}, {0xBA, 0xC3}, {0xCA, 0xF7}, {0xDD, 0xAE}, {0xC5, 0xC9},
      {0x61, 0x00}, {0x62, 0x00}, {0x63, 0x00}, {0x41, 0x00}},
     4, 18, 4, 18, 10},
    {"Font24CN", &Font24CN, Font24CN_Table, sizeof Font24CN_Table / sizeof(CH_CN), 24, 32, 41,
     {{0xC4, 0xE3}, {0xBA, 0xC3}, {0xCE, 0xA2}, {0xC8, 0xED}, {0xD1, 0xC5}, {0xBA, 0xDA},
      {0xB4, 0xCB}, {0xD7, 0xD6}, {0xCC, 0xE5}, {0xCF, 0xC2}, {0xB6, 0xD4}, {0xD3, 0xA6},
      {0xB5, 0xC4}, {0xB5, 0xE3}, {0xD5, 0xF3}, {0xCE, 0xAA}, {0xCA, 0xF7}, {0xDD, 0xAE},
      {0xC5, 0xC9}, {0x41, 0x00}, {0x61, 0x00}, {0x62, 0x00}, {0x63, 0x00}},
     5, 36, 7, 32, 22},
};

void PrintTo(const TableCase &c, std::ostream *os) { *os << c.name; }

class TableFont : public testing::TestWithParam<TableCase> {
protected:
    static const uint8_t *matrix(const CH_CN &e) { return reinterpret_cast<const uint8_t *>(e.matrix); }
    // The cast matters where char is signed: a first byte such as 0xC4 would be negative there and
    // pass as below 0x80.
    static bool latin(const CH_CN &e) { return static_cast<uint8_t>(e.index[0]) < 0x80; }
};

TEST_P(TableFont, DescriptorAndKeysInTableOrder)
{
    const TableCase &c = GetParam();
    EXPECT_EQ(c.font->table, c.table);
    EXPECT_EQ(c.font->size, c.keys.size());
    EXPECT_EQ(c.entries, c.keys.size());
    EXPECT_EQ(c.font->ASCII_Width, c.ascii_width);
    EXPECT_EQ(c.font->Width, c.width);
    EXPECT_EQ(c.font->Height, c.height);
    for (size_t i = 0; i < c.keys.size(); i++) {
        const std::vector<uint8_t> key = {static_cast<uint8_t>(c.table[i].index[0]),
                                          static_cast<uint8_t>(c.table[i].index[1])};
        EXPECT_EQ(key, c.keys[i]) << "entry " << i;
    }
}

TEST_P(TableFont, GlyphsKeepTheirInkWithinTheLimits)
{
    const TableCase &c = GetParam();
    // Bytes of the matrix that the cell occupies: 21 * 2 = 42 for Font12CN and 41 * 4 = 164 for
    // Font24CN. What follows them in the matrix must be empty.
    const int used = c.height * row_bytes(c.width);
    for (size_t i = 0; i < c.entries; i++) {
        const CH_CN &e = c.table[i];
        const uint8_t *m = matrix(e);
        EXPECT_TRUE(has_ink(m, used)) << "entry " << i;
        EXPECT_FALSE(has_ink(m + used, static_cast<int>(sizeof e.matrix) - used)) << "entry " << i << " past the cell";
        EXPECT_TRUE(padding_clear(m, c.width, c.height)) << "entry " << i;
        const int top = latin(e) ? c.latin_top : c.ink_top, bottom = latin(e) ? c.latin_bottom : c.ink_bottom;
        // Two-byte entries may use the full width, while one-byte entries must stop earlier: at
        // column 10 of 16 in Font12CN, and at column 22 of 32 in Font24CN.
        const int last_column = latin(e) ? c.latin_last_column : c.width - 1;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++)
                if (ink_at(m, c.width, x, y)) {
                    EXPECT_TRUE(y >= top && y <= bottom && x <= last_column)
                        << "entry " << i << ": ink at column " << x << ", row " << y;
                }
    }
}

// The returned string becomes part of the test name, so the names in kTables must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fonts, TableFont, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<TableCase> &i) { return std::string(i.param.name); });

} // namespace
