// BDF (Glyph Bitmap Distribution Format 2.1) reader. Strict where a looser
// reader would guess: the counts the file states (properties, glyphs,
// bitmap rows, hex digits a row) must be what it holds, or it is refused.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "font.h"
#include "font_checks.h"

namespace text {
namespace {

// Hands out the lines of the file without copying: keyword and rest point into data, which must
// outlive them, and a call of next() that finds a line replaces both.
class Lines {
public:
    explicit Lines(const std::vector<uint8_t> &data)
        : text_(reinterpret_cast<const char *>(data.data()), data.size())
    {
    }
    // The next line that is not a comment, split into its keyword and the
    // rest; false at the end of the file.
    bool next()
    {
        // pos_ ends one beyond the text when the last line has no newline, which is why this is <
        // and not !=.
        while (pos_ < text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view l = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            number_++;
            while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t'))
                l.remove_suffix(1);
            while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
                l.remove_prefix(1);
            const size_t sp = l.find_first_of(" \t");
            keyword = l.substr(0, sp);
            rest = sp == std::string_view::npos ? std::string_view{} : l.substr(sp + 1);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            // Skipped here, blank lines and comments are counted in number_ but never as a
            // property or a bitmap row.
            if (keyword == "COMMENT" || l.empty())
                continue;
            return true;
        }
        return false;
    }
    long number() const { return number_; }

    std::string_view keyword, rest;

private:
    std::string_view text_;
    size_t pos_ = 0;
    long number_ = 0;
};

// Whitespace-separated integers of a value, exactly count of them.
bool integers(std::string_view s, long *out, int count)
{
    for (int i = 0; i < count; i++) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        size_t n = 0;
        if (n < s.size() && (s[n] == '-' || s[n] == '+'))
            n++;
        const size_t digits = n;
        while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])))
            n++;
        // Nine digits fit a long of 32 bits, so strtol cannot overflow. A sign alone leaves n at
        // digits and is refused.
        if (n == digits || n - digits > 9)
            return false;
        // strtol needs a NUL after the digits, which a view does not promise.
        out[i] = std::strtol(std::string(s.substr(0, n)).c_str(), nullptr, 10);
        s.remove_prefix(n);
    }
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s.empty();
}

std::string unquoted(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // toupper is undefined for a negative char, hence the cast first.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// read() walks the header and calls glyph() at each STARTCHAR; both move the same lines forward,
// so the current keyword is what one leaves for the other. A failing step fills err and returns
// false, which its callers pass up.
struct Reader {
    Lines lines;
    Font &font;
    std::string &err;

    bool fail(const std::string &why)
    {
        err = "line " + std::to_string(lines.number()) + ": " + why;
        return false;
    }
    bool truncated(const char *where)
    {
        err = std::string("truncated: the file ends ") + where;
        return false;
    }
    bool next(const char *where) { return lines.next() || truncated(where); }

    bool read()
    {
        if (!lines.next() || lines.keyword != "STARTFONT")
            return fail("not a BDF file (no STARTFONT)");
        Metrics metrics;
        std::string registry, encoding;
        long bbox[4] = {};
        bool have_bbox = false;
        // LONG_MIN stands for not given; integers() takes nine digits at most, so no file can
        // state it.
        long font_dwidth = LONG_MIN;
        for (;;) {
            if (!next("before CHARS"))
                return false;
            const std::string_view k = lines.keyword;
            // CHARS ends the header without another next(), so its count is still in lines.rest
            // when it is parsed below. Keywords not handled here are passed over.
            if (k == "CHARS")
                break;
            if (k == "FONTBOUNDINGBOX") {
                if (!integers(lines.rest, bbox, 4))
                    return fail("FONTBOUNDINGBOX needs four numbers");
                have_bbox = true;
            } else if (k == "DWIDTH") {
                long d[2];
                if (!integers(lines.rest, d, 2))
                    return fail("DWIDTH needs two numbers");
                font_dwidth = d[0];
            } else if (k == "STARTPROPERTIES") {
                long n;
                if (!integers(lines.rest, &n, 1) || n < 0)
                    return fail("STARTPROPERTIES needs a count");
                long seen = 0;
                for (;;) {
                    if (!next("inside the properties"))
                        return false;
                    if (lines.keyword == "ENDPROPERTIES")
                        break;
                    seen++;
                    long v;
                    if (lines.keyword == "FONT_ASCENT" || lines.keyword == "FONT_DESCENT") {
                        if (!integers(lines.rest, &v, 1) || v < 0 || v > kMaxGlyphSide)
                            return fail(std::string(lines.keyword) + " must be 0 to 256");
                        (lines.keyword == "FONT_ASCENT" ? metrics.ascent : metrics.descent) = static_cast<int>(v);
                    } else if (lines.keyword == "CHARSET_REGISTRY") {
                        registry = unquoted(lines.rest);
                    } else if (lines.keyword == "CHARSET_ENCODING") {
                        encoding = unquoted(lines.rest);
                    }
                }
                if (seen != n)
                    return fail("STARTPROPERTIES says " + std::to_string(n) + " properties, the file has " +
                                std::to_string(seen));
            }
        }
        if (!unicode_charset(registry, encoding, err))
            return false;
        long count;
        if (!integers(lines.rest, &count, 1) || count < 0)
            return fail("CHARS needs a count");
        if (count > static_cast<long>(kMaxGlyphs))
            return fail("CHARS claims " + std::to_string(count) + " glyphs, more than 65536");
        long seen = 0;
        for (;;) {
            if (!next("before ENDFONT"))
                return false;
            if (lines.keyword == "ENDFONT")
                break;
            if (lines.keyword != "STARTCHAR")
                return fail("STARTCHAR or ENDFONT expected, not " + std::string(lines.keyword));
            // With CHARS 2 the third STARTCHAR is refused here, before glyph() can add it to the
            // font.
            if (++seen > count)
                return fail("more glyphs than CHARS says (" + std::to_string(count) + ")");
            if (!glyph(font_dwidth, metrics))
                return false;
        }
        if (seen != count)
            return fail("CHARS says " + std::to_string(count) + " glyphs, the file has " + std::to_string(seen));
        // FONT_ASCENT and FONT_DESCENT store nothing below 0, so a negative value here is still to
        // be derived, from the font's bounding box: "8 16 0 -4" gives ascent 16 - 4 = 12 and
        // descent 4.
        if (have_bbox) {
            if (metrics.ascent < 0)
                metrics.ascent = static_cast<int>(std::clamp<long>(bbox[1] + bbox[3], 0, kMaxGlyphSide));
            if (metrics.descent < 0)
                metrics.descent = static_cast<int>(std::clamp<long>(-bbox[3], 0, kMaxGlyphSide));
        }
        // Comes last, when note_glyph has been given the extent of every glyph.
        finish_metrics(font, metrics);
        return true;
    }

    // Starts with STARTCHAR as the current line and returns true with ENDCHAR as it, so that
    // read() goes on with the line after.
    bool glyph(long font_dwidth, Metrics &metrics)
    {
        // The advance falls back in steps: the glyph's own DWIDTH, else the font's, else a width
        // taken from BBX below.
        long code = LONG_MIN, advance = font_dwidth, box[4] = {};
        bool have_box = false;
        for (;;) {
            if (!next("inside a glyph"))
                return false;
            const std::string_view k = lines.keyword;
            if (k == "BITMAP")
                break;
            if (k == "ENDCHAR")
                return fail("ENDCHAR before BITMAP");
            if (k == "STARTCHAR" || k == "ENDFONT")
                return fail(std::string(k) + " inside a glyph");
            if (k == "ENCODING") {
                long e[2];
                // Two forms pass: a single number such as "65", and "-1 200", whose second number
                // is ignored. Two numbers starting with anything but -1 are refused.
                if (integers(lines.rest, e, 1)) {
                    code = e[0];
                } else if (integers(lines.rest, e, 2) && e[0] == -1) {
                    code = -1; // not in the standard encoding: no code point
                } else {
                    return fail("ENCODING needs a number");
                }
                if (code < -1 || code > static_cast<long>(kMaxCodePoint))
                    return fail("ENCODING " + std::to_string(code) + " is no code point");
            } else if (k == "DWIDTH") {
                long d[2];
                if (!integers(lines.rest, d, 2))
                    return fail("DWIDTH needs two numbers");
                advance = d[0];
            } else if (k == "BBX") {
                if (!integers(lines.rest, box, 4))
                    return fail("BBX needs four numbers");
                have_box = true;
            }
        }
        if (code == LONG_MIN)
            return fail("a glyph without ENCODING");
        if (!have_box)
            return fail("a glyph without BBX");
        // The right edge of the box, from the origin: BBX 6 8 1 0 gives 7.
        if (advance == LONG_MIN)
            advance = box[0] + box[2];
        const long w = box[0], h = box[1];
        // BBX gives the bottom edge relative to the baseline, top is the upper one: BBX 8 16 0 -4
        // has top 12.
        const long left = box[2], top = box[3] + box[1];
        // Done before the casts to int and before add(), so a refused box never reaches the font.
        // check_glyph leaves its reason in err; the line, here BITMAP's, is put in front.
        if (!check_glyph(w, h, left, top, advance, err)) {
            err = "line " + std::to_string(lines.number()) + ": " + err;
            return false;
        }
        const int stride = static_cast<int>((w + 7) / 8);
        // A glyph without a code point goes under kMaxCodePoint + 1, a code the check on ENCODING
        // lets no other glyph have. rows is written only until this glyph ends, before the next
        // add().
        uint8_t *rows = font.add(code < 0 ? kMaxCodePoint + 1 : static_cast<uint32_t>(code), static_cast<int>(left),
                                 static_cast<int>(top), static_cast<int>(w), static_cast<int>(h),
                                 static_cast<int>(advance));
        note_glyph(metrics, top, top - h);
        for (long r = 0; r < h; r++) {
            if (!next("inside a bitmap"))
                return false;
            // Asked first, or a bitmap that ends early would be reported as a row of the wrong
            // length.
            if (lines.keyword == "ENDCHAR")
                return fail("the bitmap has " + std::to_string(r) + " rows, BBX says " + std::to_string(h));
            if (!lines.rest.empty() || lines.keyword.size() != static_cast<size_t>(2 * stride))
                return fail("a bitmap row of " + std::to_string(lines.keyword.size()) + " hex digits, BBX says " +
                            std::to_string(2 * stride));
            for (int b = 0; b < stride; b++) {
                const int hi = hex(lines.keyword[2 * b]), lo = hex(lines.keyword[2 * b + 1]);
                if (hi < 0 || lo < 0)
                    return fail("a bitmap row that is not hex");
                rows[r * stride + b] = static_cast<uint8_t>(hi << 4 | lo);
            }
            // Clears the padding right of the glyph, so stray bits do not stay in the font: w = 10
            // shifts by 6, and the mask 0xC0 keeps the two pixels of the last byte.
            if (w % 8 != 0)
                rows[r * stride + stride - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        }
        if (!next("inside a glyph"))
            return false;
        if (lines.keyword != "ENDCHAR")
            return fail("the bitmap has more rows than BBX says (" + std::to_string(h) + ")");
        return true;
    }
};

} // namespace

// On false the font may already hold the glyphs read before the failure; err says why it stopped.
bool read_bdf(const std::vector<uint8_t> &data, Font &font, std::string &err)
{
    Reader r{Lines(data), font, err};
    return r.read();
}

} // namespace text
