/*
 * Validates what a font file claims about its glyphs and charset, and works out the ascent and
 * descent of the finished font. A reader passes each glyph's box to note_glyph, which widens the
 * extents in Metrics, and calls finish_metrics once after the last glyph.
 */
#include "font_checks.h"

#include <algorithm>
#include <strings.h>

namespace text {

namespace {
// Offsets and advances beyond this are no real glyph's.
constexpr long kMaxReach = 4 * kMaxGlyphSide;
} // namespace

bool check_glyph(long w, long h, long left, long top, long advance, std::string &err)
{
    if (w < 0 || h < 0) {
        err = "a glyph of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        return false;
    }
    if (w > kMaxGlyphSide || h > kMaxGlyphSide) {
        err = "a glyph of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, above 256 x 256";
        return false;
    }
    if (std::labs(left) > kMaxReach || std::labs(top) > kMaxReach || std::labs(advance) > kMaxReach) {
        err = "a glyph placed at " + std::to_string(left) + ", " + std::to_string(top) + " advancing " +
              std::to_string(advance) + ": too far for a glyph of 256 x 256 at most";
        return false;
    }
    return true;
}

bool unicode_charset(const std::string &registry, const std::string &encoding, std::string &err)
{
    if (registry.empty() || strcasecmp(registry.c_str(), "ISO10646") == 0 ||
        (strcasecmp(registry.c_str(), "ISO8859") == 0 && encoding == "1"))
        return true;
    err = "glyphs encoded in " + registry + (encoding.empty() ? "" : "-" + encoding) +
          ", not Unicode (ISO10646) or ISO8859-1";
    return false;
}

// bottom is measured upwards from the baseline, so a 12-row cell with its top at 9 has bottom -3
// and counts 3 rows below.
void note_glyph(Metrics &m, long top, long bottom)
{
    m.ink_above = std::max(m.ink_above, top);
    m.ink_below = std::max(m.ink_below, -bottom);
}

// A stated value wins even when it is 0, and is not clamped here, so readers must check its range
// beforehand.
void finish_metrics(Font &font, const Metrics &m)
{
    font.ascent = m.ascent >= 0 ? m.ascent : static_cast<int>(std::min<long>(m.ink_above, kMaxGlyphSide));
    font.descent = m.descent >= 0 ? m.descent : static_cast<int>(std::min<long>(m.ink_below, kMaxGlyphSide));
}

} // namespace text
