// Small fonts written by the tests: glyphs drawn as rows of '#' and '.',
// made into BDF text or PCF bytes (in any of PCF's byte orders, bit orders,
// paddings and metrics forms), and a canvas to look at what text drew.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel/text.h"

struct FixtureGlyph {
    uint32_t cp;     // -1 (0xFFFFFFFF): unencoded
    int advance;
    int left, bottom; // the bitmap's offset from the origin (BDF's BBX x and y)
    std::vector<std::string> rows;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    int height() const { return static_cast<int>(rows.size()); }
};

inline std::string bdf_text(const std::vector<FixtureGlyph> &glyphs, int ascent, int descent,
                            const std::string &registry = "ISO10646")
{
    std::string s = "STARTFONT 2.1\nFONT -test-fixture\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -2\n";
    s += "STARTPROPERTIES 4\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) +
         "\nCHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
    s += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const FixtureGlyph &g : glyphs) {
        s += "STARTCHAR g\nENCODING " + std::to_string(static_cast<int32_t>(g.cp)) + "\nSWIDTH 500 0\nDWIDTH " +
             std::to_string(g.advance) + " 0\nBBX " + std::to_string(g.width()) + " " + std::to_string(g.height()) +
             " " + std::to_string(g.left) + " " + std::to_string(g.bottom) + "\nBITMAP\n";
        for (const std::string &r : g.rows) {
            std::string hex;
            for (size_t b = 0; b < (r.size() + 7) / 8; b++) {
                unsigned v = 0;
                for (size_t i = 0; i < 8; i++)
                    v = v << 1 | (b * 8 + i < r.size() && r[b * 8 + i] == '#');
                char two[3];
                std::snprintf(two, sizeof two, "%02X", v);
                hex += two;
            }
            s += hex + "\n";
        }
        s += "ENDCHAR\n";
    }
    return s + "ENDFONT\n";
}

// PCF's table layout, as bdftopcf writes it: the format word of each table,
// then its contents in the format's byte order.
struct PcfForm {
    bool msb_bytes = true, msb_bits = true;
    int pad = 4, unit = 1; // bytes
    bool compressed_metrics = true;
};

class PcfWriter {
public:
    explicit PcfWriter(bool msb) : msb_(msb) {}
    void u32(uint32_t v) { put(v, 4); }
    void u16(uint32_t v) { put(v, 2); }
    void u8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
    void put(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++)
            out.push_back(static_cast<uint8_t>(v >> (8 * (msb_ ? n - 1 - i : i))));
    }
    std::vector<uint8_t> out;

private:
    bool msb_;
};

inline std::vector<uint8_t> pcf_bytes(const std::vector<FixtureGlyph> &glyphs, int ascent, int descent,
                                      const PcfForm &form = {})
{
    auto log2 = [](int v) { return v == 1 ? 0 : v == 2 ? 1 : v == 4 ? 2 : 3; };
    const uint32_t base = (form.msb_bytes ? 4u : 0u) | (form.msb_bits ? 8u : 0u);
    const uint32_t bitmap_format = base | static_cast<uint32_t>(log2(form.pad)) | static_cast<uint32_t>(log2(form.unit)) << 4;
    const uint32_t metrics_format = base | (form.compressed_metrics ? 0x100u : 0u);
    struct T {
        uint32_t type, format;
        std::vector<uint8_t> bytes;
    };
    std::vector<T> tables;

    { // properties: FONT_ASCENT, FONT_DESCENT, CHARSET_REGISTRY
        PcfWriter w(form.msb_bytes);
        w.u32(4);
        const std::string strings = std::string("FONT_ASCENT") + '\0' + "FONT_DESCENT" + '\0' + "CHARSET_REGISTRY" +
                                    '\0' + "ISO10646" + '\0' + "CHARSET_ENCODING" + '\0' + "1" + '\0';
        w.u32(0), w.u8(0), w.u32(static_cast<uint32_t>(ascent));
        w.u32(12), w.u8(0), w.u32(static_cast<uint32_t>(descent));
        w.u32(25), w.u8(1), w.u32(42);
        w.u32(51), w.u8(1), w.u32(68);
        w.u32(static_cast<uint32_t>(strings.size()));
        w.out.insert(w.out.end(), strings.begin(), strings.end());
        tables.push_back({1, base, w.out});
    }
    { // accelerators: the flags, the font's ascent and descent, the overlap,
      // and the smallest and largest metrics (not read here)
        PcfWriter w(form.msb_bytes);
        for (int i = 0; i < 8; i++)
            w.u8(0);
        w.u32(static_cast<uint32_t>(ascent)), w.u32(static_cast<uint32_t>(descent)), w.u32(0);
        for (int i = 0; i < 12; i++)
            w.u16(0);
        tables.push_back({2, base, w.out});
    }
    { // metrics
        PcfWriter w(form.msb_bytes);
        if (form.compressed_metrics)
            w.u16(static_cast<uint32_t>(glyphs.size()));
        else
            w.u32(static_cast<uint32_t>(glyphs.size()));
        for (const FixtureGlyph &g : glyphs) {
            const int v[5] = {g.left, g.left + g.width(), g.advance, g.bottom + g.height(), -g.bottom};
            for (int x : v)
                form.compressed_metrics ? w.u8(static_cast<uint32_t>(x + 0x80)) : w.u16(static_cast<uint16_t>(x));
            if (!form.compressed_metrics)
                w.u16(0);
        }
        tables.push_back({4, metrics_format, w.out});
    }
    { // bitmaps
        PcfWriter w(form.msb_bytes);
        std::vector<uint8_t> data;
        std::vector<uint32_t> offsets;
        for (const FixtureGlyph &g : glyphs) {
            offsets.push_back(static_cast<uint32_t>(data.size()));
            const int row = ((g.width() + 7) / 8 + form.pad - 1) / form.pad * form.pad;
            for (const std::string &r : g.rows) {
                std::vector<uint8_t> bytes(static_cast<size_t>(row));
                for (size_t x = 0; x < r.size(); x++)
                    if (r[x] == '#')
                        bytes[x / 8] |= static_cast<uint8_t>(form.msb_bits ? 0x80 >> (x % 8) : 1 << (x % 8));
                if (form.msb_bits != form.msb_bytes)
                    for (size_t u = 0; u < bytes.size(); u += static_cast<size_t>(form.unit))
                        std::reverse(bytes.begin() + static_cast<long>(u), bytes.begin() + static_cast<long>(u) + form.unit);
                data.insert(data.end(), bytes.begin(), bytes.end());
            }
        }
        w.u32(static_cast<uint32_t>(glyphs.size()));
        for (uint32_t o : offsets)
            w.u32(o);
        for (int p = 0; p < 4; p++)
            w.u32(p == log2(form.pad) ? static_cast<uint32_t>(data.size()) : 0);
        w.out.insert(w.out.end(), data.begin(), data.end());
        tables.push_back({8, bitmap_format, w.out});
    }
    { // encodings: one plane of byte2 only, or two-byte codes when any needs it
        PcfWriter w(form.msb_bytes);
        uint32_t hi = 0;
        for (const FixtureGlyph &g : glyphs)
            if (g.cp != 0xFFFFFFFF)
                hi = std::max(hi, g.cp >> 8);
        w.u16(0), w.u16(255), w.u16(0), w.u16(hi), w.u16(0);
        for (uint32_t code = 0; code < (hi + 1) * 256; code++) {
            uint32_t index = 0xFFFF;
            for (size_t i = 0; i < glyphs.size(); i++)
                if (glyphs[i].cp == code && index == 0xFFFF)
                    index = static_cast<uint32_t>(i);
            w.u16(index);
        }
        tables.push_back({32, base, w.out});
    }
    PcfWriter file(false);
    file.out = {1, 'f', 'c', 'p'};
    file.u32(static_cast<uint32_t>(tables.size()));
    uint32_t offset = 8 + 16 * static_cast<uint32_t>(tables.size());
    for (const T &t : tables) {
        file.u32(t.type), file.u32(t.format), file.u32(static_cast<uint32_t>(t.bytes.size() + 4)), file.u32(offset);
        offset += static_cast<uint32_t>(t.bytes.size() + 4 + 3) / 4 * 4;
    }
    for (const T &t : tables) {
        file.u32(t.format);
        file.out.insert(file.out.end(), t.bytes.begin(), t.bytes.end());
        while (file.out.size() % 4 != 0)
            file.out.push_back(0);
    }
    return file.out;
}

// A file that lives as long as the object.
class TempFile {
public:
    explicit TempFile(const void *data, size_t n, const char *suffix = "")
    {
        path_ = "/tmp/ostrel_font_XXXXXX" + std::string(suffix);
        const int fd = mkstemps(path_.data(), static_cast<int>(std::string(suffix).size()));
        if (fd < 0 || write(fd, data, n) != static_cast<ssize_t>(n))
            std::abort();
        close(fd);
    }
    explicit TempFile(const std::string &s, const char *suffix = "") : TempFile(s.data(), s.size(), suffix) {}
    explicit TempFile(const std::vector<uint8_t> &b, const char *suffix = "") : TempFile(b.data(), b.size(), suffix) {}
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Opens a font from bytes, or fails the test with the reason.
struct OpenedFont {
    ostrel_font *font = nullptr;
    std::string err;
    OpenedFont(const std::string &bytes, int pixel_size = 0)
    {
        TempFile f(bytes);
        open(f.path(), pixel_size);
    }
    OpenedFont(const std::vector<uint8_t> &bytes, int pixel_size = 0)
    {
        TempFile f(bytes);
        open(f.path(), pixel_size);
    }
    explicit OpenedFont(const char *path, int pixel_size = 0) { open(path, pixel_size); }
    ~OpenedFont() { ostrel_font_close(font); }
    OpenedFont(const OpenedFont &) = delete;
    OpenedFont &operator=(const OpenedFont &) = delete;

private:
    void open(const char *path, int pixel_size)
    {
        char buf[512] = "(no reason)";
        font = ostrel_font_open(path, pixel_size, buf, sizeof buf);
        if (font == nullptr)
            err = buf;
    }
};

// A canvas of w x h to draw text on and read back as rows of '#' and '.'.
struct Sheet {
    int w, h;
    std::vector<uint8_t> bytes;
    ostrel_canvas c;
    Sheet(int width, int height) : w(width), h(height), bytes(static_cast<size_t>((width + 7) / 8) * height)
    {
        ostrel_canvas_init(&c, bytes.data(), w, h, (w + 7) / 8);
    }
    std::vector<std::string> rows(int x, int y, int rw, int rh) const
    {
        std::vector<std::string> out;
        for (int yy = y; yy < y + rh; yy++) {
            std::string r;
            for (int xx = x; xx < x + rw; xx++)
                r += ostrel_canvas_get(&c, xx, yy) ? '#' : '.';
            out.push_back(r);
        }
        return out;
    }
};
