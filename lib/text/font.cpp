// Opening fonts, telling their formats apart, and the handle's operations.
#include "font.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace text {

// A bitmap font file, or one inflated from gzip, is read whole; more than
// this is no font of a panel's and would only exhaust memory.
constexpr size_t kMaxFileBytes = 64u << 20;

// The row data starts at the current end of bits, and resizing may move the whole store, so the
// returned pointer holds only until the next add. A 10 x 12 glyph takes 2 bytes a row, 24 in all.
// Callers check the size first, as width and height are narrowed to 16 bits here.
uint8_t *Font::add(uint32_t cp, int left, int top, int w, int h, int advance, int32_t *number)
{
    Glyph g;
    g.left = static_cast<int16_t>(left);
    g.top = static_cast<int16_t>(top);
    g.width = static_cast<uint16_t>(w);
    g.height = static_cast<uint16_t>(h);
    g.advance = advance;
    g.offset = static_cast<uint32_t>(bits.size());
    bits.resize(bits.size() + static_cast<size_t>(g.stride()) * h);
    const int32_t n = static_cast<int32_t>(glyphs.size());
    glyphs.push_back(g);
    // A code point above kMaxCodePoint adds the glyph without mapping it; such callers take its
    // number through the last parameter and map it themselves.
    if (cp <= kMaxCodePoint && map.get(cp) < 0)
        map.set(cp, n);
    if (number != nullptr)
        *number = n;
    return bits.data() + g.offset;
}

// The map doubles as a cache: a code point still unknown is rendered once, and the outcome is
// stored even when it is kNone, so a missing glyph is not tried again. Values above kMaxCodePoint
// come back from the map as kNone and so never reach set, which has no range check.
const Glyph *Font::find(uint32_t cp)
{
    int32_t n = map.get(cp);
    if (n == GlyphMap::kUnknown) {
        n = renderer ? renderer->render(*this, cp) : GlyphMap::kNone;
        map.set(cp, n);
    }
    return n >= 0 ? &glyphs[static_cast<size_t>(n)] : nullptr;
}

namespace {

// Appends to data in chunks and tests the limit before each insert, so data never grows past 64
// MiB; a file of exactly that size still passes. The unique_ptr closes the file on every return.
bool read_file(const char *path, std::vector<uint8_t> &data, std::string &err)
{
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) {
        err = std::strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) {
        if (data.size() + got > kMaxFileBytes) {
            err = "larger than any bitmap font read here (64 MiB)";
            return false;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    if (std::ferror(f.get())) {
        err = std::strerror(errno);
        return false;
    }
    return true;
}

// Inflates chunk by chunk under the same limit as read_file, because a small file can expand
// enormously. Success requires Z_STREAM_END: data that merely stops arriving is reported as
// truncated, other endings as corrupt.
bool gunzip(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err)
{
    z_stream z{};
    // 15 is zlib's largest window, and adding 16 makes it accept a gzip header and trailer instead
    // of zlib's own.
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        err = "cannot start zlib";
        return false;
    }
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    uint8_t chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        if (out.size() + got > kMaxFileBytes) {
            inflateEnd(&z);
            err = "inflates to more than any bitmap font read here (64 MiB)";
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break; // the input ended inside the stream
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        err = rc == Z_BUF_ERROR ? "truncated gzip data" : "corrupt gzip data";
        return false;
    }
    return true;
}

// The length test comes first, so a file shorter than the magic, even an empty one, simply does
// not match.
bool starts_with(const std::vector<uint8_t> &data, const char *magic, size_t n)
{
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
}

// Callers may pass no buffer at all; snprintf cuts a long message to errlen and still terminates
// it.
void say(char *err, size_t errlen, const char *path, const std::string &why)
{
    if (err != nullptr && errlen > 0)
        std::snprintf(err, errlen, "%s: %s", path, why.c_str());
}

// Chains never loop (ostrel_font_fallback refuses what would close one), so
// walking one ends.
bool in_chain(const ostrel_font *from, const ostrel_font *font)
{
    for (; from != nullptr; from = from->next)
        if (from == font)
            return true;
    return false;
}

} // namespace
} // namespace text

extern "C" {

// The format is told from the first bytes, not the file name, and whatever is neither BDF nor PCF
// goes to the outline reader. pixel_size matters only there. On success the caller owns the handle
// and gives it back through ostrel_font_close; on failure the unique_ptr frees the half-filled
// font.
ostrel_font *ostrel_font_open(const char *path, int pixel_size, char *err, size_t errlen)
{
    using namespace text;
    if (path == nullptr) {
        say(err, errlen, "(null)", "no file name");
        return nullptr;
    }
    std::string why;
    std::vector<uint8_t> data;
    if (!read_file(path, data, why)) {
        say(err, errlen, path, why);
        return nullptr;
    }
    if (starts_with(data, "\x1f\x8b", 2)) {
        std::vector<uint8_t> inflated;
        if (!gunzip(data, inflated, why)) {
            say(err, errlen, path, why);
            return nullptr;
        }
        // Only bitmap fonts are accepted from gzip, since the outline reader opens the path itself
        // and would see the compressed bytes. The magic is split into two literals because the f
        // and c after \x01 would otherwise be read as more hex digits.
        if (!starts_with(inflated, "STARTFONT", 9) && !starts_with(inflated, "\x01" "fcp", 4)) {
            say(err, errlen, path, "gzip data that holds no BDF or PCF font");
            return nullptr;
        }
        data.swap(inflated);
    }
    auto font = std::make_unique<ostrel_font>();
    bool ok;
    if (starts_with(data, "STARTFONT", 9)) {
        ok = read_bdf(data, font->font, why);
    } else if (starts_with(data, "\x01" "fcp", 4)) {
        ok = read_pcf(data, font->font, why);
    } else {
        data = {};
        // Replaces the map with one whose empty entries read kUnknown; with the default kNone,
        // Font::find would never call the renderer.
        font->font = Font(GlyphMap::kUnknown);
        ok = open_outline(path, pixel_size, font->font, why);
    }
    if (!ok) {
        say(err, errlen, path, why);
        return nullptr;
    }
    return font.release();
}

// The first call builds all five fonts whatever height it asks for, and later calls only pick one.
// Other heights give nullptr. The fonts are shared and live until the program ends, so the builtin
// flag keeps ostrel_font_close from deleting them.
const ostrel_font *ostrel_font_builtin(int height)
{
    struct Builtin {
        ostrel_font font;
        bool made = false;
        explicit Builtin(int h)
        {
            font.builtin = true;
            made = text::make_builtin(h, font.font);
        }
    };
    // Made once, on first use, each of them.
    static Builtin f8(8), f12(12), f16(16), f20(20), f24(24);
    Builtin *b = height == 8 ? &f8 : height == 12 ? &f12 : height == 16 ? &f16 : height == 20 ? &f20
                 : height == 24 ? &f24 : nullptr;
    return b != nullptr && b->made ? &b->font : nullptr;
}

// Returns 0 when set and 1 when refused. If A already falls back on B, giving B the fallback A
// finds B in A's chain and is refused, as is a font falling back on itself. A null next removes
// the fallback. The pointer is not owned, so next must stay open while font uses it.
int ostrel_font_fallback(ostrel_font *font, const ostrel_font *next)
{
    if (font == nullptr || font->builtin || text::in_chain(next, font))
        return 1;
    font->next = next;
    return 0;
}

void ostrel_font_close(ostrel_font *font)
{
    if (font != nullptr && !font->builtin)
        delete font;
}

// The largest ascent and the largest descent may come from different fonts: 9 above and 3 below
// with a fallback of 7 and 5 gives 9 + 5 = 14, so that glyphs of either fit the line. A null font
// gives 0.
int ostrel_font_height(const ostrel_font *font)
{
    int ascent = 0, descent = 0;
    for (const ostrel_font *f = font; f != nullptr; f = f->next) {
        ascent = std::max(ascent, f->font.ascent);
        descent = std::max(descent, f->font.descent);
    }
    return ascent + descent;
}

int ostrel_font_ascent(const ostrel_font *font)
{
    int ascent = 0;
    for (const ostrel_font *f = font; f != nullptr; f = f->next)
        ascent = std::max(ascent, f->font.ascent);
    return ascent;
}

} // extern "C"
