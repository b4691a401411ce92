// What a font is inside: its glyphs in one store (bitmaps in the canvas's
// format, one byte-padded row after another), a map from code point to
// glyph, and for an outline font the renderer that fills the store as code
// points are first asked for. The readers of each format fill a Font.
#pragma once

#include <array>
#include <deque>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/text.h"

namespace text {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr int kMaxGlyphSide = 256;
constexpr size_t kMaxGlyphs = 65536;

struct Glyph {
    int16_t left = 0;      // pen to the bitmap's left column
    int16_t top = 0;       // baseline up to the bitmap's top row
    uint16_t width = 0, height = 0;
    int32_t advance = 0;   // pen movement after the glyph
    uint32_t offset = 0;   // of the first row in the store
    int stride() const { return (width + 7) / 8; }
};

// Code point -> glyph number, by pages of 256 made as they are needed.
class GlyphMap {
public:
    static constexpr int32_t kNone = -1;    // not in the font
    static constexpr int32_t kUnknown = -2; // not asked for yet (outline fonts)

    explicit GlyphMap(int32_t empty = kNone) : empty_(empty) {}
    int32_t get(uint32_t cp) const
    {
        if (cp > kMaxCodePoint)
            return kNone;
        const Page *p = pages_[cp >> 8].get();
        return p ? (*p)[cp & 0xFF] : empty_;
    }
    void set(uint32_t cp, int32_t glyph)
    {
        auto &p = pages_[cp >> 8];
        if (!p) {
            p = std::make_unique<Page>();
            p->fill(empty_);
        }
        (*p)[cp & 0xFF] = glyph;
    }

private:
    using Page = std::array<int32_t, 256>;
    int32_t empty_;
    std::array<std::unique_ptr<Page>, (kMaxCodePoint >> 8) + 1> pages_;
};

// Renders the glyph of a code point into the font's store on demand.
class Renderer {
public:
    virtual ~Renderer() = default;
    // The glyph number of cp, or GlyphMap::kNone.
    virtual int32_t render(struct Font &font, uint32_t cp) = 0;
};

struct Font {
    int ascent = 0, descent = 0;
    // A deque: glyphs rendered while text is laid out must leave those
    // already found where they are.
    std::deque<Glyph> glyphs;
    std::vector<uint8_t> bits;
    GlyphMap map;
    std::unique_ptr<Renderer> renderer;

    explicit Font(int32_t empty = GlyphMap::kNone) : map(empty) {}

    // Adds a glyph of w x h whose rows the caller writes at the returned
    // pointer (zeroed); the first glyph given a code point keeps it.
    uint8_t *add(uint32_t cp, int left, int top, int w, int h, int advance, int32_t *number = nullptr);

    // The glyph of cp in this font alone, or nullptr.
    const Glyph *find(uint32_t cp);
    const uint8_t *rows(const Glyph &g) const { return bits.data() + g.offset; }
};

// The readers. Each fills font from the whole file in data, or says why not
// in err (a reason without the file's name; BDF's with "line N: ").
bool read_bdf(const std::vector<uint8_t> &data, Font &font, std::string &err);
bool read_pcf(const std::vector<uint8_t> &data, Font &font, std::string &err);
bool open_outline(const char *path, int pixel_size, Font &font, std::string &err);

// The built-in font of a height (8, 12, 16, 20, 24) made into a Font, or false.
bool make_builtin(int height, Font &font);

} // namespace text

// The public handle: a font and the one it falls back on.
struct ostrel_font {
    // Lookups fill the caches of fonts reached through const pointers.
    mutable text::Font font;
    const ostrel_font *next = nullptr;
    bool builtin = false;
};
