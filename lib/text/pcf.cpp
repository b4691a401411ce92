// PCF (the X server's Portable Compiled Format) reader. Every table must lie
// within the file, say the format its directory entry says, and hold what
// its counts claim; every glyph's bitmap must lie within the bitmap data,
// and the glyphs together no more than that data.
#include <algorithm>
#include <cstring>

#include "font.h"
#include "font_checks.h"

namespace text {
namespace {

// Each type is a single bit, but find compares whole values; an entry of any other type is kept in
// the list and otherwise ignored.
enum : uint32_t {
    kProperties = 1 << 0,
    kAccelerators = 1 << 1,
    kMetrics = 1 << 2,
    kBitmaps = 1 << 3,
    kEncodings = 1 << 5,
    kBdfAccelerators = 1 << 8,
};
constexpr uint32_t kCompressedMetrics = 0x100;
// The low byte of a format word carries byte order, bit order, padding and unit; the bits above it
// tell the layout variant.
constexpr uint32_t kFormatMask = 0xFFFFFF00;
constexpr uint32_t kMaxTables = 64;

struct Table {
    uint32_t type = 0, format = 0, size = 0, offset = 0;
};

// Reads integers from [pos, end) of the file in a table's byte order; any
// read past end marks the reader failed and returns 0.
class Cursor {
public:
    // Clamping pos to end keeps end_ - pos_ from wrapping below zero, which every bounds test here
    // relies on.
    Cursor(const std::vector<uint8_t> &data, size_t pos, size_t end, bool msb)
        : d_(data.data()), pos_(std::min(pos, end)), end_(end), msb_(msb)
    {
    }
    // Failure sticks: later reads return 0 and do not move, so a caller may read several fields
    // and test failed() once, before using them. The bytes 12 34 (hex) read as 0x1234 with msb set
    // and as 0x3412 without.
    uint32_t u(int bytes)
    {
        if (failed_ || end_ - pos_ < static_cast<size_t>(bytes)) {
            failed_ = true;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++)
            v |= static_cast<uint32_t>(d_[pos_ + i]) << (8 * (msb_ ? bytes - 1 - i : i));
        pos_ += bytes;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u(4)); }
    int16_t i16() { return static_cast<int16_t>(u(2)); }
    uint8_t u8() { return static_cast<uint8_t>(u(1)); }
    // A skip past the end fails without moving, so here() and left() stay within the table.
    void skip(size_t n)
    {
        if (end_ - pos_ < n)
            failed_ = true;
        else
            pos_ += n;
    }
    bool failed() const { return failed_; }
    size_t pos() const { return pos_; }
    size_t left() const { return end_ - pos_; }
    const uint8_t *here() const { return d_ + pos_; }

private:
    const uint8_t *d_;
    size_t pos_, end_;
    bool msb_;
    bool failed_ = false;
};

// Horizontal values count from the pen and vertical ones from the baseline, descent being positive
// downwards; the box is right - left wide and ascent + descent high.
struct Metric {
    int left, right, advance, ascent, descent;
};

// Mirrors a byte by swapping its halves, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and
// finally 0x80.
uint8_t reversed(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Parses one file in a single call of read, each step leaving in the members what the next needs.
// On failure err_ holds the reason and the font may be partly filled, so the caller must discard
// it.
class Reader {
public:
    Reader(const std::vector<uint8_t> &data, Font &font, std::string &err) : data_(data), font_(font), err_(err) {}

    bool read()
    {
        if (!directory())
            return false;
        // These three are required, and open dereferences what find returns, so their presence is
        // settled before any is opened. The other tables are optional and test for themselves.
        for (uint32_t type : {kMetrics, kBitmaps, kEncodings})
            if (find(type) == nullptr)
                return fail(std::string("no ") + name(type) + " table");
        Metrics m;
        // The order matters: accelerators overrides the ascent and descent set by properties,
        // bitmaps needs the sizes from metrics, and encodings needs the glyph numbers from
        // bitmaps.
        if (!properties(m) || !accelerators(m) || !metrics() || !bitmaps(m) || !encodings())
            return false;
        finish_metrics(font_, m);
        return true;
    }

private:
    bool fail(const std::string &why)
    {
        err_ = why;
        return false;
    }
    bool short_table(uint32_t type) { return fail(std::string("truncated: the ") + name(type) + " table is cut short"); }

    static const char *name(uint32_t type)
    {
        switch (type) {
        case kProperties: return "properties";
        case kAccelerators: return "accelerators";
        case kMetrics: return "metrics";
        case kBitmaps: return "bitmaps";
        case kEncodings: return "encodings";
        case kBdfAccelerators: return "BDF accelerators";
        default: return "unknown";
        }
    }

    bool directory()
    {
        if (data_.size() < 4 || std::memcmp(data_.data(), "\x01" "fcp", 4) != 0)
            return fail("not a PCF file");
        // The directory is least significant byte first whatever order the tables use.
        Cursor c(data_, 4, data_.size(), false);
        const uint32_t count = c.u(4);
        if (c.failed())
            return fail("truncated: no table count");
        if (count == 0 || count > kMaxTables)
            return fail("a directory of " + std::to_string(count) + " tables");
        for (uint32_t i = 0; i < count; i++) {
            Table t;
            t.type = c.u(4);
            t.format = c.u(4);
            t.size = c.u(4);
            t.offset = c.u(4);
            if (c.failed())
                return fail("truncated: the table directory is cut short");
            // With the offset known to be inside the file, the subtraction that cuts the size
            // below cannot wrap.
            if (t.offset >= data_.size())
                return fail("truncated: a table at " + std::to_string(t.offset) + ", in a file of " +
                            std::to_string(data_.size()) + " bytes");
            // bdftopcf states the accelerators' size as if they always had
            // ink bounds, so the last table of many a sound file runs past
            // its end: the size is cut to the file, and what the table holds
            // is checked as it is read.
            t.size = static_cast<uint32_t>(std::min<uint64_t>(t.size, data_.size() - t.offset));
            // The directory fills 8 + 16 * count bytes, so with 3 tables nothing may start before
            // byte 56. A table under 4 bytes, after the cut, has no room for its format word.
            if (t.offset < 8 + 16 * static_cast<uint64_t>(count) || t.size < 4)
                return fail("a table at offset " + std::to_string(t.offset) + " of " + std::to_string(t.size) +
                            " bytes, over the directory");
            // find returns the first match, so a second table of one type would be silently
            // ignored if it were let through.
            for (const Table &o : tables_)
                if (o.type == t.type)
                    return fail(std::string("two ") + name(t.type) + " tables");
            tables_.push_back(t);
        }
        return true;
    }

    const Table *find(uint32_t type) const
    {
        for (const Table &t : tables_)
            if (t.type == type)
                return &t;
        return nullptr;
    }

    // A table's cursor past its format word, which must be the directory's.
    bool open(uint32_t type, Cursor &c, uint32_t &format)
    {
        // The caller must have made sure the table exists.
        const Table *t = find(type);
        // The format word itself is always least significant byte first; its bit 4 then gives the
        // order for the rest of the table, which is why a second cursor is made.
        Cursor lsb(data_, t->offset, static_cast<size_t>(t->offset) + t->size, false);
        format = lsb.u(4);
        if (format != t->format)
            return fail(std::string("the ") + name(type) + " table says format " + std::to_string(format) +
                        ", the directory " + std::to_string(t->format));
        c = Cursor(data_, t->offset + 4, static_cast<size_t>(t->offset) + t->size, (format & 4) != 0);
        return true;
    }

    bool properties(Metrics &m)
    {
        // Without this table the charset goes unchecked and the codes are taken as Unicode.
        if (find(kProperties) == nullptr)
            return true;
        Cursor c(data_, 0, 0, false);
        uint32_t format;
        if (!open(kProperties, c, format))
            return false;
        const int32_t n = c.i32();
        // A property is 4 + 1 + 4 = 9 bytes. Testing the count against what is left, in 64 bits,
        // also bounds the allocation below by the file's size.
        if (c.failed() || n < 0 || static_cast<uint64_t>(n) * 9 > c.left())
            return fail("the properties table claims " + std::to_string(n) + " properties, more than it holds");
        struct Prop {
            int32_t name;
            bool string;
            int32_t value;
        };
        std::vector<Prop> props(static_cast<size_t>(n));
        for (Prop &p : props) {
            p.name = c.i32();
            p.string = c.u8() != 0;
            p.value = c.i32();
        }
        // The 9-byte records are padded to a multiple of 4, and 9n leaves the same remainder as n:
        // 3 properties take 27 bytes and 1 of padding.
        c.skip((n & 3) == 0 ? 0 : 4 - (n & 3));
        const int32_t string_bytes = c.i32();
        if (c.failed() || string_bytes < 0 || static_cast<size_t>(string_bytes) > c.left())
            return short_table(kProperties);
        const char *strings = reinterpret_cast<const char *>(c.here());
        // Accepts an offset only if a terminating zero follows it within the string block, so the
        // assignment below cannot run past the table.
        auto text = [&](int32_t at, std::string &out) {
            if (at < 0 || at >= string_bytes || std::memchr(strings + at, 0, string_bytes - at) == nullptr)
                return fail("a property's string lies outside the properties table");
            out = strings + at;
            return true;
        };
        std::string registry, encoding;
        // A string property's value is an offset into the string block, any other's is the number
        // itself. Offsets are checked even for properties that are not used.
        for (const Prop &p : props) {
            std::string key, value;
            if (!text(p.name, key) || (p.string && !text(p.value, value)))
                return false;
            if (key == "CHARSET_REGISTRY" && p.string)
                registry = value;
            else if (key == "CHARSET_ENCODING" && p.string)
                encoding = value;
            else if ((key == "FONT_ASCENT" || key == "FONT_DESCENT") && !p.string) {
                if (p.value < 0 || p.value > kMaxGlyphSide)
                    return fail(key + " " + std::to_string(p.value) + ": must be 0 to 256");
                (key == "FONT_ASCENT" ? m.ascent : m.descent) = p.value;
            }
        }
        // Checked after the loop because registry and encoding may come in either order.
        return unicode_charset(registry, encoding, err_);
    }

    bool accelerators(Metrics &m)
    {
        // The BDF accelerators are preferred when both tables exist. With neither, the values from
        // properties stand, or the glyphs' ink decides.
        const uint32_t type = find(kBdfAccelerators) ? uint32_t{kBdfAccelerators} : find(kAccelerators) ? uint32_t{kAccelerators} : 0u;
        if (type == 0)
            return true;
        Cursor c(data_, 0, 0, false);
        uint32_t format;
        if (!open(type, c, format))
            return false;
        // Ascent and descent follow eight bytes that are not needed here.
        c.skip(8);
        const int32_t ascent = c.i32(), descent = c.i32();
        if (c.failed())
            return short_table(type);
        if (ascent < 0 || descent < 0 || ascent > kMaxGlyphSide || descent > kMaxGlyphSide)
            return fail("an ascent of " + std::to_string(ascent) + " and a descent of " + std::to_string(descent) +
                        ": must be 0 to 256");
        m.ascent = ascent;
        m.descent = descent;
        return true;
    }

    bool metrics()
    {
        Cursor c(data_, 0, 0, false);
        uint32_t format;
        if (!open(kMetrics, c, format))
            return false;
        const bool compressed = (format & kFormatMask) == kCompressedMetrics;
        // The compressed form has a 16-bit count, made unsigned so that 40000 glyphs do not read
        // as a negative number; the other form has a signed 32-bit one.
        const int64_t n = compressed ? static_cast<uint16_t>(c.i16()) : c.i32();
        if (c.failed() || n < 0)
            return short_table(kMetrics);
        if (n > static_cast<int64_t>(kMaxGlyphs))
            return fail("the metrics table claims " + std::to_string(n) + " glyphs, more than 65536");
        // A glyph takes 5 bytes compressed and 12 otherwise. Checking this before the resize means
        // the reads in the loop cannot run out.
        if (static_cast<uint64_t>(n) * (compressed ? 5 : 12) > c.left())
            return fail("the metrics table claims " + std::to_string(n) + " glyphs, more than it holds");
        metrics_.resize(static_cast<size_t>(n));
        for (Metric &g : metrics_) {
            if (compressed) {
                int v[5];
                // Compressed values are stored with 0x80 added: 0x85 stands for 5 and 0x7E for -2.
                for (int &x : v)
                    x = c.u8() - 0x80;
                g = {v[0], v[1], v[2], v[3], v[4]};
            } else {
                g.left = c.i16();
                g.right = c.i16();
                g.advance = c.i16();
                g.ascent = c.i16();
                g.descent = c.i16();
                c.i16(); // attributes
            }
        }
        return true;
    }

    bool bitmaps(Metrics &m)
    {
        Cursor c(data_, 0, 0, false);
        uint32_t format;
        if (!open(kBitmaps, c, format))
            return false;
        const int32_t n = c.i32();
        if (c.failed())
            return short_table(kBitmaps);
        // Glyphs are matched by position, entry i of this table with entry i of metrics_, so the
        // counts must agree.
        if (n < 0 || static_cast<size_t>(n) != metrics_.size())
            return fail("the bitmaps table has " + std::to_string(n) + " glyphs, the metrics table " +
                        std::to_string(metrics_.size()));
        // Each glyph has a 4-byte offset, and four 4-byte sizes follow them.
        if (static_cast<uint64_t>(n) * 4 + 16 > c.left())
            return fail("the bitmaps table claims " + std::to_string(n) + " glyphs, more than it holds");
        std::vector<uint32_t> offsets(static_cast<size_t>(n));
        for (uint32_t &o : offsets)
            o = c.u(4);
        uint32_t sizes[4];
        for (uint32_t &s : sizes)
            s = c.u(4);
        // Padding comes from bits 0-1 and the unit from bits 4-5, as powers of two: format 0x0E
        // means rows padded to 4 bytes, in units of 1. The table lists a data size for each of the
        // four paddings, and only the one in use counts.
        const int pad = 1 << (format & 3), unit = 1 << ((format >> 4) & 3);
        const uint32_t size = sizes[format & 3];
        if (size > c.left())
            return fail("the bitmaps table claims " + std::to_string(size) + " bytes of bitmaps, more than it holds");
        // As both are powers of two, a unit no larger than the padding divides every row evenly,
        // so the swap below stays inside the line.
        if (unit > pad)
            return fail("bitmaps in units of " + std::to_string(unit) + " bytes padded to " + std::to_string(pad));
        const uint8_t *bits = c.here();
        const bool msb_bits = (format & 8) != 0, msb_bytes = (format & 4) != 0;
        uint64_t total = 0;
        glyph_numbers_.resize(static_cast<size_t>(n));
        for (size_t i = 0; i < offsets.size(); i++) {
            const Metric &g = metrics_[i];
            const long w = static_cast<long>(g.right) - g.left, h = static_cast<long>(g.ascent) + g.descent;
            // This has to precede the row arithmetic, whose casts to unsigned assume that w and h
            // are not negative.
            if (!check_glyph(w, h, g.left, g.ascent, g.advance, err_)) {
                err_ = "glyph " + std::to_string(i) + ": " + err_;
                return false;
            }
            // A glyph 9 pixels wide needs 2 bytes, which padding to 4 rounds up to a 4-byte row.
            const uint32_t row = static_cast<uint32_t>(((w + 7) / 8 + pad - 1) / pad * pad);
            const uint64_t bytes = static_cast<uint64_t>(row) * h;
            // The running total stops many glyphs from pointing at the same bytes and swelling the
            // store far beyond the file. Both sums are 64-bit, so a large offset cannot wrap.
            total += bytes;
            if (offsets[i] + bytes > size || total > size)
                return fail("glyph " + std::to_string(i) + ": its bitmap lies outside the bitmap data");
            // Added unmapped, because the codes are not known until encodings reads them; the
            // number is kept for that.
            uint8_t *out = font_.add(kMaxCodePoint + 1, g.left, g.ascent, static_cast<int>(w), static_cast<int>(h),
                                     g.advance, &glyph_numbers_[i]);
            note_glyph(m, g.ascent, -g.descent);
            const int stride = static_cast<int>((w + 7) / 8);
            if (stride == 0)
                continue; // a glyph of no columns: nothing to copy
            std::vector<uint8_t> line(row);
            for (long r = 0; r < h; r++) {
                std::memcpy(line.data(), bits + offsets[i] + r * row, row);
                // When bit order and byte order differ, the bytes within each unit run backwards,
                // so reversing them puts the leftmost pixels first.
                if (msb_bits != msb_bytes && unit > 1)
                    for (uint32_t u = 0; u < row; u += unit)
                        std::reverse(line.begin() + u, line.begin() + u + unit);
                // The store wants the leftmost pixel in the top bit, so bytes in the other bit
                // order are mirrored. Copying only stride bytes drops the padding.
                for (int b = 0; b < stride; b++)
                    out[r * stride + b] = msb_bits ? line[b] : reversed(line[b]);
                // Clears the bits right of the glyph, which the file may have left set: at width
                // 10 the mask is 0xFF << 6, cut to 0xC0, keeping 2 pixels.
                if (w % 8 != 0)
                    out[r * stride + stride - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
            }
        }
        return true;
    }

    bool encodings()
    {
        Cursor c(data_, 0, 0, false);
        uint32_t format;
        if (!open(kEncodings, c, format))
            return false;
        // The range of the low byte comes first in the file, then that of the high byte;
        // declarators are evaluated left to right, so the reads keep that order.
        const int min2 = c.i16(), max2 = c.i16(), min1 = c.i16(), max1 = c.i16();
        c.i16(); // the default character
        if (c.failed())
            return short_table(kEncodings);
        if (min2 < 0 || max2 > 255 || min2 > max2 || min1 < 0 || max1 > 255 || min1 > max1)
            return fail("an encoding range of " + std::to_string(min1) + "-" + std::to_string(max1) + " by " +
                        std::to_string(min2) + "-" + std::to_string(max2));
        // With both ranges within 0 to 255 there are at most 65536 cells, stored row by row for
        // each high byte.
        const size_t cells = static_cast<size_t>(max2 - min2 + 1) * (max1 - min1 + 1);
        if (cells * 2 > c.left())
            return fail("the encodings table claims " + std::to_string(cells) + " codes, more than it holds");
        for (int b1 = min1; b1 <= max1; b1++)
            for (int b2 = min2; b2 <= max2; b2++) {
                // Read as unsigned, because 0xFFFF marks a code without a glyph and numbers above
                // 32767 are valid.
                const uint16_t i = static_cast<uint16_t>(c.i16());
                if (i == 0xFFFF)
                    continue;
                if (i >= glyph_numbers_.size())
                    return fail("code " + std::to_string(b1 << 8 | b2) + " names glyph " + std::to_string(i) +
                                " of " + std::to_string(glyph_numbers_.size()));
                // High byte 0x4E and low byte 0x3A make U+4E3A; a font of single-byte codes has 0
                // as its only high byte.
                const uint32_t cp = static_cast<uint32_t>(b1 << 8 | b2);
                if (font_.map.get(cp) < 0)
                    font_.map.set(cp, glyph_numbers_[i]);
            }
        return true;
    }

    const std::vector<uint8_t> &data_;
    Font &font_;
    std::string &err_;
    std::vector<Table> tables_;
    std::vector<Metric> metrics_;
    // Translates the file's glyph index, as encodings uses it, to the number Font::add gave that
    // glyph.
    std::vector<int32_t> glyph_numbers_;
};

} // namespace

bool read_pcf(const std::vector<uint8_t> &data, Font &font, std::string &err)
{
    Reader r(data, font, err);
    return r.read();
}

} // namespace text
