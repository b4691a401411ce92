// Text on a canvas: UTF-8 as Unicode's maximal subparts cut it, lines drawn
// from their box's top left, and text wrapped, aligned and cut in a box, each
// checked against the same lines drawn one by one where they belong.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "ostrel/text.h"

namespace {

// A font of 4-pixel cells: each letter a distinct pattern, so that a glyph in
// the wrong place shows; '.', ' ', one CJK character (8 wide), the ellipsis
// (in one variant), U+10FFFF and nothing else.
std::string cell_font(bool with_ellipsis)
{
    std::vector<FixtureGlyph> g;
    for (char c = 'a'; c <= 'z'; c++) {
        const int v = c - 'a' + 1;
        std::vector<std::string> rows;
        for (int r = 0; r < 4; r++) {
            std::string row;
            for (int b = 0; b < 3; b++)
                row += (v >> ((r * 3 + b) % 5)) & 1 ? '#' : '.';
            rows.push_back(row);
        }
        rows[0][0] = '#';
        g.push_back({static_cast<uint32_t>(c), 4, 0, 0, rows});
    }
    g.push_back({'.', 4, 1, 0, {"#"}});
    g.push_back({' ', 4, 0, 0, {}});
    g.push_back({0x4E00, 8, 0, 1, {"#######"}});
    g.push_back({0x10FFFF, 4, 0, 0, {"###", "#.#", "###"}});
    if (with_ellipsis)
        g.push_back({0x2026, 7, 0, 0, {"#.#.#.#"}});
    return bdf_text(g, 5, 1);
}

struct Fonts {
    OpenedFont cells{cell_font(true)}, plain{cell_font(false)};
};

Fonts &fonts()
{
    static Fonts f;
    return f;
}

// The text in a buffer that ends with its terminator, so that a read past it
// is a read past the allocation.
std::vector<char> exact(const std::string &s)
{
    return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1);
}

} // namespace

// Each maximal ill-formed subpart is one box; a code point without a glyph is
// one box too (U+10FFFE here), so the two must draw alike. "☐" below marks a
// box in the expected text.
TEST(Utf8, IllFormedPartsDrawOneBoxEach)
{
    const ostrel_font *f = fonts().cells.font;
    ASSERT_NE(f, nullptr) << fonts().cells.err;
    const std::string box = "\xF4\x8F\xBF\xBE"; // U+10FFFE, in no font
    struct Row {
        const char *name, *text, *same_as;
    };
    const Row rows[] = {
        {"plain", "abc", "abc"},
        {"the highest code point", "a\xF4\x8F\xBF\xBF", "a\xF4\x8F\xBF\xBF"},
        {"a lone continuation byte", "a\x80" "b", "a☐b"},
        {"two continuation bytes", "\x80\xBF", "☐☐"},
        {"overlong two bytes (C0, C1 never lead)", "\xC0\xAF\xC1\x81", "☐☐☐☐"},
        {"overlong three bytes", "\xE0\x80\xAF", "☐☐☐"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", "☐☐☐☐"},
        {"a surrogate", "\xED\xA0\x80", "☐☐☐"},
        {"a low surrogate", "\xED\xBF\xBF" "a", "☐☐☐a"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "☐☐☐☐"},
        {"F5 to FF never lead", "\xF5\x80\xFF", "☐☐☐"},
        {"a sequence cut by the end", "a\xE4\xB8", "a☐"},
        {"a four-byte sequence cut by the end", "\xF0\x9F\x98", "☐"},
        {"a lead byte at the end", "ab\xE4", "ab☐"},
        {"a sequence cut by an ASCII byte", "\xE4\xB8" "a", "☐a"},
        {"a sequence cut by another lead", "\xE4\xB8\xE4\xB8\x80", "☐一"},
        {"Unicode's own example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", "a☐☐☐b☐c☐☐d"},
        {"control characters take no room", "a\tb\x7F\r\xC2\x85" "c", "abc"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string want;
        for (const char *p = r.same_as; *p;) {
            if (std::strncmp(p, "☐", std::strlen("☐")) == 0) {
                want += box;
                p += std::strlen("☐");
            } else {
                want += *p++;
            }
        }
        const std::vector<char> text = exact(r.text);
        Sheet got(80, 10), expected(80, 10);
        const int advance = ostrel_text_draw(&got.c, 1, 1, text.data(), f, OSTREL_LIT);
        EXPECT_EQ(advance, ostrel_text_draw(&expected.c, 1, 1, want.c_str(), f, OSTREL_LIT));
        EXPECT_EQ(advance, ostrel_text_width(text.data(), f));
        EXPECT_EQ(got.rows(0, 0, 80, 10), expected.rows(0, 0, 80, 10));
    }
}

// The box of a code point that no font has: an outline from the baseline up,
// a pixel of room either side.
TEST(Utf8, TheReplacementBox)
{
    Sheet s(12, 8);
    const int advance = ostrel_text_draw(&s.c, 0, 0, "\xFF", fonts().cells.font, OSTREL_LIT);
    EXPECT_EQ(advance, 5);
    EXPECT_EQ(s.rows(0, 0, 5, 7), (std::vector<std::string>{".....", ".###.", ".#.#.", ".#.#.", ".###.", ".....",
                                                            "....."}));
}

TEST(TextDraw, LinesStartAtTheirBoxesTopLeft)
{
    const ostrel_font *f = fonts().cells.font;
    // The baseline is the ascent (5) below y; 'a' is 4 rows standing on it.
    Sheet s(30, 12);
    EXPECT_EQ(ostrel_text_draw(&s.c, 2, 3, "a.", f, OSTREL_LIT), 8);
    EXPECT_EQ(s.rows(2, 3, 8, 6), (std::vector<std::string>{"........", "#.......", "..#.....", "........",
                                                            ".#...#..", "........"}));
    // XOR inverts the ink only; only the ink is drawn, never a background.
    Sheet x(30, 12);
    ostrel_canvas_clear(&x.c, OSTREL_LIT);
    ostrel_text_draw(&x.c, 2, 3, "a.", f, OSTREL_XOR);
    EXPECT_EQ(x.rows(2, 3, 8, 6), (std::vector<std::string>{"########", ".#######", "##.#####", "########",
                                                            "#.###.##", "########"}));
    // Clipped at every edge, from any position.
    for (auto [px, py] : {std::pair{-3, 0}, {27, 0}, {0, -4}, {0, 10}, {INT_MIN, 0}, {INT_MAX - 2, INT_MAX}}) {
        Sheet c(30, 12);
        EXPECT_EQ(ostrel_text_draw(&c.c, px, py, "ab", f, OSTREL_LIT), 8);
    }
    EXPECT_EQ(ostrel_text_draw(nullptr, 0, 0, "ab", f, OSTREL_LIT), 0);
    EXPECT_EQ(ostrel_text_draw(&s.c, 0, 0, nullptr, f, OSTREL_LIT), 0);
    EXPECT_EQ(ostrel_text_width("ab", nullptr), 0);
    EXPECT_EQ(ostrel_text_width("", f), 0);
}

namespace {

// A line as the box should place it: its text and its top left.
struct Placed {
    std::string text;
    int x, y;
};

} // namespace

// Wrapping, alignment and cutting as a table: the box against its lines drawn
// one at a time with ostrel_text_draw where they belong. Cells are 4 wide,
// lines 6 apart; 一 is 8 wide, … 7.
TEST(TextBox, WrapsAlignsAndCutsLikeItsLinesDrawnOneByOne)
{
    struct Row {
        const char *name, *text;
        int w, h, flags;
        bool ellipsis_glyph;
        std::vector<Placed> lines;
    };
    const int L = OSTREL_ALIGN_LEFT, C = OSTREL_ALIGN_CENTER, R = OSTREL_ALIGN_RIGHT;
    const int M = OSTREL_VALIGN_MIDDLE, B = OSTREL_VALIGN_BOTTOM, E = OSTREL_ELLIPSIS;
    const Row rows[] = {
        {"one line", "abc", 40, 30, L, true, {{"abc", 0, 0}}},
        {"fits exactly", "abc def", 28, 30, L, true, {{"abc def", 0, 0}}},
        {"one pixel short", "abc def", 27, 30, L, true, {{"abc", 0, 0}, {"def", 0, 6}}},
        {"greedy", "ab cd ef gh", 20, 30, L, true, {{"ab cd", 0, 0}, {"ef gh", 0, 6}}},
        {"spaces at a break vanish", "ab   cd", 12, 30, L, true, {{"ab", 0, 0}, {"cd", 0, 6}}},
        {"spaces inside a line stay", "a  b", 40, 30, L, true, {{"a  b", 0, 0}}},
        {"a long word is broken", "abcdefghij", 16, 30, L, true, {{"abcd", 0, 0}, {"efgh", 0, 6}, {"ij", 0, 12}}},
        {"a word after a long one", "ab cdefghij", 16, 30, L, true,
         {{"ab", 0, 0}, {"cdef", 0, 6}, {"ghij", 0, 12}}},
        {"narrower than a glyph", "abc", 3, 30, L, true, {{"a", 0, 0}, {"b", 0, 6}, {"c", 0, 12}}},
        {"CJK breaks anywhere", "一一一一一", 20, 30, L, true, {{"一一", 0, 0}, {"一一", 0, 6}, {"一", 0, 12}}},
        {"CJK after Latin", "ab一一", 16, 30, L, true, {{"ab一", 0, 0}, {"一", 0, 6}}},
        {"Latin after CJK", "一abcd", 12, 30, L, true, {{"一", 0, 0}, {"abc", 0, 6}, {"d", 0, 12}}},
        {"newlines end lines", "ab\ncd", 40, 30, L, true, {{"ab", 0, 0}, {"cd", 0, 6}}},
        {"empty lines count", "a\n\nb", 40, 30, L, true, {{"a", 0, 0}, {"", 0, 6}, {"b", 0, 12}}},
        {"a newline at the end starts none", "a\n", 40, 30, L, true, {{"a", 0, 0}}},
        {"two at the end make one empty line", "a\n\n", 40, 30, L, true, {{"a", 0, 0}, {"", 0, 6}}},
        {"only a newline", "\n", 40, 30, L, true, {{"", 0, 0}}},
        {"nothing", "", 40, 30, L, true, {}},
        {"only whole lines within h", "ab cd ef", 8, 17, L, true, {{"ab", 0, 0}, {"cd", 0, 6}}},
        {"h below a line", "ab", 8, 5, L, true, {}},
        {"centred, odd pixel right", "ab", 13, 30, C, true, {{"ab", 2, 0}}},
        {"right", "ab\nabc", 20, 30, R, true, {{"ab", 12, 0}, {"abc", 8, 6}}},
        {"middle, odd pixel below", "ab", 20, 13, M, true, {{"ab", 0, 3}}},
        {"bottom", "ab\ncd", 20, 20, B, true, {{"ab", 0, 8}, {"cd", 0, 14}}},
        {"middle of a cut text", "a b c d", 4, 13, M, true, {{"a", 0, 0}, {"b", 0, 6}}},
        {"ellipsis", "abcd efgh ijkl", 23, 12, E, true, {{"abcd", 0, 0}, {"efgh…", 0, 6}}},
        {"ellipsis cuts the line to fit", "abcd efgh ijkl", 18, 12, E, true, {{"abcd", 0, 0}, {"ef…", 0, 6}}},
        {"three dots without the glyph", "abcd efgh ijkl", 20, 12, E, false, {{"abcd", 0, 0}, {"ef...", 0, 6}}},
        {"ellipsis not needed", "abcd efgh", 20, 12, E, true, {{"abcd", 0, 0}, {"efgh", 0, 6}}},
        {"ellipsis right-aligned", "ab cd", 12, 6, E | R, true, {{"a…", 1, 0}}},
        {"ellipsis after an empty line", "a\n\nb", 20, 12, E, true, {{"a", 0, 0}, {"…", 0, 6}}},
        {"ellipsis wider than the box", "ab cd", 5, 6, E, true, {{"…", 0, 0}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const ostrel_font *f = r.ellipsis_glyph ? fonts().cells.font : fonts().plain.font;
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ostrel_font_height(f), 6);
        constexpr int X = 3, Y = 2;
        Sheet got(64, 40), want(64, 40);
        const std::vector<char> text = exact(r.text);
        EXPECT_EQ(ostrel_text_box(&got.c, X, Y, r.w, r.h, text.data(), f, OSTREL_LIT, r.flags),
                  static_cast<int>(r.lines.size()));
        for (const Placed &p : r.lines)
            ostrel_text_draw(&want.c, X + p.x, Y + p.y, p.text.c_str(), f, OSTREL_LIT);
        EXPECT_EQ(got.rows(0, 0, 64, 40), want.rows(0, 0, 64, 40));
    }
}

TEST(TextBox, BadArgumentsDrawNothing)
{
    const ostrel_font *f = fonts().cells.font;
    Sheet s(20, 20);
    EXPECT_EQ(ostrel_text_box(&s.c, 0, 0, 0, 20, "ab", f, OSTREL_LIT, 0), 0);
    EXPECT_EQ(ostrel_text_box(&s.c, 0, 0, 20, -1, "ab", f, OSTREL_LIT, 0), 0);
    EXPECT_EQ(ostrel_text_box(&s.c, 0, 0, 20, 20, nullptr, f, OSTREL_LIT, 0), 0);
    EXPECT_EQ(ostrel_text_box(nullptr, 0, 0, 20, 20, "ab", f, OSTREL_LIT, 0), 0);
    EXPECT_EQ(ostrel_text_box(&s.c, 0, 0, 20, 20, "ab", nullptr, OSTREL_LIT, 0), 0);
    EXPECT_EQ(s.rows(0, 0, 20, 20), Sheet(20, 20).rows(0, 0, 20, 20));
    // Any int box: lines that lie off the canvas are laid out and dropped.
    EXPECT_EQ(ostrel_text_box(&s.c, INT_MAX, INT_MAX, INT_MAX, INT_MAX, "ab cd", f, OSTREL_LIT, OSTREL_ALIGN_RIGHT |
                                                                                           OSTREL_VALIGN_BOTTOM), 1);
    EXPECT_EQ(ostrel_text_box(&s.c, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "ab cd", f, OSTREL_LIT, OSTREL_ALIGN_CENTER |
                                                                                           OSTREL_VALIGN_MIDDLE), 1);
}

// Glyphs an outline font renders while a box is laid out (each new one
// stored beside those already found) draw as they do once all are cached.
TEST(TextBox, GlyphsRenderedWhileLayingOutDrawAsCachedOnes)
{
    const char *path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (access(path, R_OK) != 0)
        GTEST_SKIP() << path << " is not installed (scripts/install-deps test)";
    OpenedFont fresh(path, 12);
    ASSERT_NE(fresh.font, nullptr) << fresh.err;
    const char *text = "09:41 The quick brown fox jumps over the lazy dog, 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Sheet first(128, 128), again(128, 128);
    const int lines = ostrel_text_box(&first.c, 0, 0, 128, 128, text, fresh.font, OSTREL_LIT, OSTREL_ALIGN_RIGHT);
    EXPECT_EQ(ostrel_text_box(&again.c, 0, 0, 128, 128, text, fresh.font, OSTREL_LIT, OSTREL_ALIGN_RIGHT), lines);
    EXPECT_GE(lines, 4);
    EXPECT_EQ(first.bytes, again.bytes);
}
