// The checks and metrics both bitmap readers share.
#pragma once

#include <string>

#include "font.h"

namespace text {

// A font's ascent and descent as its file states them (-1: not stated), and
// as its glyphs reach, for files that state none.
struct Metrics {
    int ascent = -1, descent = -1;
    long ink_above = 0, ink_below = 0;
};

// Refuses a glyph larger than 256 x 256, of negative size, or placed or
// advancing further from its origin than any glyph of such a size would.
bool check_glyph(long w, long h, long left, long top, long advance, std::string &err);

// Only Unicode (ISO10646) and ISO8859-1, whose codes are Unicode's, map
// codes to code points; an empty registry is taken for Unicode.
bool unicode_charset(const std::string &registry, const std::string &encoding, std::string &err);

void note_glyph(Metrics &m, long top, long bottom);
void finish_metrics(Font &font, const Metrics &m);

} // namespace text
