// Text on a canvas: glyphs looked up along a font's fallback chain, drawn
// by their ink, lines measured and wrapped.
#include <algorithm>
#include <climits>
#include <vector>

#include "font.h"
#include "utf8.h"

namespace text {
namespace {

using i64 = int64_t;

bool control(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Ideographs, kana, Hangul and their punctuation: a line may break before
// and after each of them.
bool cjk(uint32_t cp)
{
    static constexpr uint32_t kRanges[][2] = {
        {0x1100, 0x11FF}, {0x2E80, 0x303F}, {0x3040, 0x31FF}, {0x3200, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
        {0x20000, 0x3FFFF},
    };
    if (cp < 0x1100)
        return false;
    for (const auto &r : kRanges)
        if (cp >= r[0] && cp <= r[1])
            return true;
    return false;
}

// A glyph as found along the chain; glyph nullptr is the replacement box.
struct Found {
    const Font *font = nullptr;
    const Glyph *glyph = nullptr;
};

Found lookup(const ostrel_font *chain, uint32_t cp)
{
    if (cp != kIllFormed)
        for (const ostrel_font *f = chain; f != nullptr; f = f->next)
            if (const Glyph *g = f->font.find(cp))
                return {&f->font, g};
    return {};
}

// The box: an outline from the baseline up, two thirds as wide as tall, a
// pixel of room on each side.
struct Box {
    int w, h;
    int advance() const { return w + 2; }
};

Box box_of(int ascent)
{
    const int h = std::max(3, ascent - 1);
    return {std::max(3, (2 * h + 2) / 3), h};
}

int advance_of(const Found &f, const Box &box)
{
    return f.glyph ? f.glyph->advance : box.advance();
}

int clamp_int(i64 v)
{
    return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX));
}

void draw(ostrel_canvas *canvas, i64 pen, i64 baseline, const Found &f, const Box &box, int colour)
{
    if (f.glyph == nullptr) {
        ostrel_canvas_rect(canvas, clamp_int(pen + 1), clamp_int(baseline - box.h), box.w, box.h, colour);
        return;
    }
    const Glyph &g = *f.glyph;
    ostrel_canvas_blit(canvas, clamp_int(pen + g.left), clamp_int(baseline - g.top), f.font->rows(g), g.width,
                       g.height, g.stride(), colour, 1);
}

// One line at (x, y), or only measured when canvas is nullptr.
i64 line(ostrel_canvas *canvas, i64 x, i64 y, const char *utf8, const ostrel_font *font, int colour)
{
    const int ascent = ostrel_font_ascent(font);
    const Box box = box_of(ascent);
    i64 pen = x;
    for (const char *p = utf8;;) {
        const uint32_t cp = next_code_point(p);
        if (cp == 0)
            break;
        if (control(cp))
            continue;
        const Found f = lookup(font, cp);
        if (canvas != nullptr)
            draw(canvas, pen, y + ascent, f, box, colour);
        pen += advance_of(f, box);
    }
    return pen - x;
}

// What ostrel_text_box lays out: one character and how it may break.
struct Item {
    Found found;
    int advance;
    bool space, cjk, newline;
};

struct Line {
    size_t begin, end; // items
};

i64 width_of(const std::vector<Item> &items, const Line &l)
{
    i64 w = 0;
    for (size_t i = l.begin; i < l.end; i++)
        w += items[i].advance;
    return w;
}

// Drops the line's trailing spaces, which are neither drawn nor measured.
Line trimmed(const std::vector<Item> &items, Line l)
{
    while (l.end > l.begin && items[l.end - 1].space)
        l.end--;
    return l;
}

// Greedy breaking: each line takes as much as fits, ending at its last
// break opportunity (a space, or either side of a CJK character), or inside
// a word when the line has none.
std::vector<Line> wrap(const std::vector<Item> &items, i64 w)
{
    std::vector<Line> lines;
    size_t i = 0;
    while (i < items.size()) {
        const size_t start = i;
        size_t break_end = 0, break_next = 0; // a break: the line ends at break_end, the next starts at break_next
        bool can_break = false;
        i64 width = 0;
        size_t k = start;
        bool ended = false;
        for (; k < items.size(); k++) {
            const Item &it = items[k];
            if (it.newline) {
                lines.push_back(trimmed(items, {start, k}));
                i = k + 1;
                ended = true;
                break;
            }
            if (it.space) {
                if (k > start && !items[k - 1].space) {
                    break_end = k;
                    can_break = true;
                }
                break_next = k + 1;
                width += it.advance;
                continue;
            }
            if (it.cjk && k > start && !items[k - 1].space) {
                break_end = break_next = k;
                can_break = true;
            }
            if (k > start && width + it.advance > w) {
                if (can_break) {
                    lines.push_back(trimmed(items, {start, break_end}));
                    i = break_next;
                } else {
                    lines.push_back(trimmed(items, {start, k}));
                    i = k;
                }
                ended = true;
                break;
            }
            width += it.advance;
            if (it.cjk) {
                break_end = break_next = k + 1;
                can_break = true;
            }
        }
        if (!ended) {
            lines.push_back(trimmed(items, {start, k}));
            i = k;
        }
    }
    return lines;
}

} // namespace
} // namespace text

extern "C" {

int ostrel_text_draw(ostrel_canvas *canvas, int x, int y, const char *utf8, const ostrel_font *font, int colour)
{
    if (canvas == nullptr || utf8 == nullptr || font == nullptr)
        return 0;
    return text::clamp_int(text::line(canvas, x, y, utf8, font, colour));
}

int ostrel_text_width(const char *utf8, const ostrel_font *font)
{
    if (utf8 == nullptr || font == nullptr)
        return 0;
    return text::clamp_int(text::line(nullptr, 0, 0, utf8, font, OSTREL_LIT));
}

int ostrel_text_box(ostrel_canvas *canvas, int x, int y, int w, int h, const char *utf8, const ostrel_font *font,
                    int colour, int flags)
{
    using namespace text;
    if (canvas == nullptr || utf8 == nullptr || font == nullptr || w <= 0 || h <= 0)
        return 0;
    const int ascent = ostrel_font_ascent(font);
    const i64 line_height = std::max(1, ostrel_font_height(font));
    const Box box = box_of(ascent);

    std::vector<Item> items;
    for (const char *p = utf8;;) {
        const uint32_t cp = next_code_point(p);
        if (cp == 0)
            break;
        if (cp == '\n') {
            items.push_back({{}, 0, false, false, true});
            continue;
        }
        if (control(cp))
            continue;
        const Found f = lookup(font, cp);
        items.push_back({f, advance_of(f, box), cp == ' ', cp != kIllFormed && cjk(cp), false});
    }
    // A newline at the very end ends the last line and starts none.
    if (!items.empty() && items.back().newline)
        items.back().newline = false, items.back().space = true;
    std::vector<Line> lines = wrap(items, w);

    const size_t fit = static_cast<size_t>(h / line_height);
    const size_t drawn = std::min(lines.size(), fit);
    if (drawn == 0)
        return 0;
    if ((flags & OSTREL_ELLIPSIS) && drawn < lines.size()) {
        // The last line drawn, cut until it and the ellipsis fit.
        const Found one = lookup(font, 0x2026), dot = lookup(font, '.');
        std::vector<Item> tail;
        if (one.glyph != nullptr)
            tail.push_back({one, one.glyph->advance, false, false, false});
        else
            tail.assign(3, {dot, advance_of(dot, box), false, false, false});
        i64 tail_width = 0;
        for (const Item &t : tail)
            tail_width += t.advance;
        Line &last = lines[drawn - 1];
        last = trimmed(items, last);
        i64 width = width_of(items, last);
        while (last.end > last.begin && width + tail_width > w) {
            width -= items[--last.end].advance;
            while (last.end > last.begin && items[last.end - 1].space)
                width -= items[--last.end].advance;
        }
        // The ellipsis goes in place of what follows the line.
        std::vector<Item> cut(items.begin() + static_cast<std::ptrdiff_t>(last.begin),
                              items.begin() + static_cast<std::ptrdiff_t>(last.end));
        cut.insert(cut.end(), tail.begin(), tail.end());
        const size_t begin = items.size();
        items.insert(items.end(), cut.begin(), cut.end());
        last = {begin, items.size()};
    }

    const i64 block = static_cast<i64>(drawn) * line_height;
    i64 top = y;
    if (flags & OSTREL_VALIGN_BOTTOM)
        top = static_cast<i64>(y) + h - block;
    else if (flags & OSTREL_VALIGN_MIDDLE)
        top = static_cast<i64>(y) + (h - block) / 2;
    for (size_t n = 0; n < drawn; n++) {
        const Line &l = lines[n];
        const i64 width = width_of(items, l);
        i64 pen = x;
        if (flags & OSTREL_ALIGN_RIGHT)
            pen = static_cast<i64>(x) + w - width;
        else if (flags & OSTREL_ALIGN_CENTER)
            pen = static_cast<i64>(x) + (w - width) / 2;
        if (width > w)
            pen = x;
        const i64 baseline = top + static_cast<i64>(n) * line_height + ascent;
        for (size_t i = l.begin; i < l.end; i++) {
            draw(canvas, pen, baseline, items[i].found, box, colour);
            pen += items[i].advance;
        }
    }
    return static_cast<int>(drawn);
}

} // extern "C"
