// The built-in fonts of lib/Fonts as fonts of the text API: the ASCII cells
// of Font8 to Font24 and, at 12 and 24, the Chinese characters of Font12CN
// and Font24CN (their keys from GB2312 to Unicode), cut to their ink rows and
// set on the ASCII font's baseline. Their Latin letters are left out: the
// ASCII font has them all.
#include <cstring>
#include <iterator>

#include "font.h"
#include "font_checks.h"
#include "fonts.h"

namespace text {
namespace {

struct Ascii {
    int height;
    const sFONT *font;
    int baseline; // rows above the baseline, as tools/fontgen sets each cell
    const cFONT *chinese;
    int chinese_baseline;
};

const Ascii kFonts[] = {
    {8, &Font8, 6, nullptr, 0},
    {12, &Font12, 9, &Font12CN, 18},
    {16, &Font16, 11, nullptr, 0},
    {20, &Font20, 15, nullptr, 0},
    {24, &Font24, 19, &Font24CN, 33},
};

// The GB2312 keys of the glyph tables' Chinese characters.
struct Key {
    uint8_t b1, b2;
    uint32_t cp;
};
constexpr Key kGb2312[] = {
    {0xC4, 0xE3, 0x4F60}, {0xBA, 0xC3, 0x597D}, {0xCA, 0xF7, 0x6811}, {0xDD, 0xAE, 0x8393}, {0xC5, 0xC9, 0x6D3E},
    {0xCE, 0xA2, 0x5FAE}, {0xC8, 0xED, 0x8F6F}, {0xD1, 0xC5, 0x96C5}, {0xBA, 0xDA, 0x9ED1}, {0xB4, 0xCB, 0x6B64},
    {0xD7, 0xD6, 0x5B57}, {0xCC, 0xE5, 0x4F53}, {0xCF, 0xC2, 0x4E0B}, {0xB6, 0xD4, 0x5BF9}, {0xD3, 0xA6, 0x5E94},
    {0xB5, 0xC4, 0x7684}, {0xB5, 0xE3, 0x70B9}, {0xD5, 0xF3, 0x9635}, {0xCE, 0xAA, 0x4E3A},
};

uint32_t unicode_of(uint8_t b1, uint8_t b2)
{
    for (const Key &k : kGb2312)
        if (k.b1 == b1 && k.b2 == b2)
            return k.cp;
    return 0;
}

void add_chinese(Font &font, Metrics &m, const cFONT &cn, int baseline)
{
    const int stride = (cn.Width + 7) / 8;
    for (int i = 0; i < cn.size; i++) {
        const CH_CN &e = cn.table[i];
        const uint8_t b1 = static_cast<uint8_t>(e.index[0]), b2 = static_cast<uint8_t>(e.index[1]);
        const uint32_t cp = b1 >= 0x80 ? unicode_of(b1, b2) : 0;
        if (cp == 0)
            continue;
        const auto *rows = reinterpret_cast<const uint8_t *>(e.matrix);
        auto blank = [&](int r) {
            for (int b = 0; b < stride; b++)
                if (rows[r * stride + b] != 0)
                    return false;
            return true;
        };
        int first = 0, last = cn.Height - 1;
        while (first < last && blank(first))
            first++;
        while (last > first && blank(last))
            last--;
        const int h = last - first + 1;
        uint8_t *out = font.add(cp, 0, baseline - first, cn.Width, h, cn.Width);
        std::memcpy(out, rows + first * stride, static_cast<size_t>(h) * stride);
        note_glyph(m, baseline - first, baseline - first - h);
    }
}

} // namespace

bool make_builtin(int height, Font &font)
{
    for (const Ascii &a : kFonts) {
        if (a.height != height)
            continue;
        Metrics m;
        const sFONT &f = *a.font;
        const size_t glyph_bytes = static_cast<size_t>(f.Height) * ((f.Width + 7) / 8);
        for (uint32_t c = 32; c <= 126; c++) {
            uint8_t *out = font.add(c, 0, a.baseline, f.Width, f.Height, f.Width);
            std::memcpy(out, f.table + (c - 32) * glyph_bytes, glyph_bytes);
        }
        note_glyph(m, a.baseline, a.baseline - f.Height);
        if (a.chinese != nullptr)
            add_chinese(font, m, *a.chinese, a.chinese_baseline);
        finish_metrics(font, m);
        return true;
    }
    return false;
}

} // namespace text
