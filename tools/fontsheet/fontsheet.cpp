// fontsheet: draws every glyph of the seven built-in fonts into one PNG per
// font (OUTDIR/Font8.png ... OUTDIR/Font24CN.png), so that a person can judge
// them. Ink is drawn as the panel's lit dots, the cells on a grid; in the
// glyph-table fonts the columns beyond ASCII_Width of a Latin entry are tinted.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fonts.h"

namespace {

// Brings the built-in fonts, which come in two layouts, into one common form and draws each as a
// grey PNG sheet. main reads the options, makes OUTDIR, builds the fonts with ascii_font and
// table_font, and runs draw and then write_png on each. The glyph pointers lead into the fonts'
// own tables and are not owned here; glyphs and latin run in parallel, one entry a glyph.
struct Font {
    const char *name;
    int width, height;
    int ascii_width;                  // ink limit of Latin entries; the width for ASCII fonts
    std::vector<const uint8_t *> glyphs;
    std::vector<bool> latin;          // entry is a one-byte character
};

Font ascii_font(const char *name, const sFONT &f)
{
    Font out{name, f.Width, f.Height, f.Width, {}, {}};
    // A row takes whole bytes: a width of 17 needs (17 + 7) / 8 = 3. The table starts at the
    // space, so '!' (33) lies one glyph in, at offset bytes.
    const int bytes = f.Height * ((f.Width + 7) / 8);
    for (int c = 32; c <= 126; c++) {
        out.glyphs.push_back(f.table + (c - 32) * bytes);
        out.latin.push_back(true);
    }
    return out;
}

Font table_font(const char *name, const cFONT &f)
{
    Font out{name, f.Width, f.Height, f.ASCII_Width, {}, {}};
    for (int i = 0; i < f.size; i++) {
        out.glyphs.push_back(reinterpret_cast<const uint8_t *>(f.table[i].matrix));
        // The cast matters where char is signed: a lead byte such as 0xE4 would be negative there
        // and count as below 0x80.
        out.latin.push_back(static_cast<unsigned char>(f.table[i].index[0]) < 0x80);
    }
    return out;
}

bool ink(const Font &f, const uint8_t *glyph, int x, int y)
{
    // The leftmost pixel is the top bit. For x = 10 this reads byte 1 of the row with the mask
    // 0x80 >> 2 = 0x20.
    return glyph[y * ((f.width + 7) / 8) + x / 8] & (0x80 >> (x % 8));
}

constexpr uint8_t kGrid = 0x60, kCell = 0x00, kOutside = 0x28, kDot = 0xFF;

// Each pixel of a glyph becomes a dot of scale - 1 pixels with a one-pixel gap,
// each cell is framed by a one-pixel grid line.
std::vector<uint8_t> draw(const Font &f, int scale, int per_row, int &w, int &h)
{
    const int rows = (static_cast<int>(f.glyphs.size()) + per_row - 1) / per_row;
    // Each cell brings the grid line on its left and top, and the extra 1 in w and h closes the
    // right and bottom edges. A width of 5 at scale 4 gives cw = 21, and 16 cells a row make w =
    // 337.
    const int cw = f.width * scale + 1, ch = f.height * scale + 1;
    w = per_row * cw + 1;
    h = rows * ch + 1;
    // Filled with the grid grey first: the lines are what the cells leave uncovered, as are unused
    // places in the last row.
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), kGrid);
    for (size_t i = 0; i < f.glyphs.size(); i++) {
        const int ox = static_cast<int>(i) % per_row * cw + 1, oy = static_cast<int>(i) / per_row * ch + 1;
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++) {
                const uint8_t back = f.latin[i] && x >= f.ascii_width ? kOutside : kCell;
                const bool dot = ink(f, f.glyphs[i], x, y);
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++) {
                        const bool gap = dx == scale - 1 || dy == scale - 1;
                        px[static_cast<size_t>((oy + y * scale + dy) * w + ox + x * scale + dx)] =
                            dot && !gap ? kDot : back;
                    }
            }
    }
    return px;
}

bool write_png(const std::string &path, const std::vector<uint8_t> &px, int w, int h)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_GRAY;
    // The row stride is w because PNG_FORMAT_GRAY takes one byte a pixel and px has no padding
    // between rows.
    if (!png_image_write_to_file(&image, path.c_str(), 0, px.data(), w, nullptr)) {
        fprintf(stderr, "fontsheet: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

int usage(FILE *out, int status)
{
    fprintf(out,
            "usage: fontsheet [--scale N] OUTDIR\n"
            "Draws every glyph of the built-in fonts into OUTDIR/<font>.png, one sheet per\n"
            "font, each pixel N x N screen pixels (default 4, 1 to 16). OUTDIR is made\n"
            "when it does not exist.\n");
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    int scale = 4;
    const char *outdir = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h"))
            return usage(stdout, 0);
        if (!strcmp(argv[i], "--scale") && i + 1 < argc) {
            char *end;
            const long n = strtol(argv[++i], &end, 10);
            // *end catches trailing text such as 4x. An empty value parses as 0 and an overflowing
            // one as the limit of long, and the range refuses both.
            if (*end || n < 1 || n > 16) {
                fprintf(stderr, "fontsheet: --scale wants a number from 1 to 16, not %s\n", argv[i]);
                return 2;
            }
            scale = static_cast<int>(n);
        } else if (argv[i][0] != '-' && !outdir) {
            outdir = argv[i];
        } else {
            return usage(stderr, 2);
        }
    }
    if (!outdir)
        return usage(stderr, 2);

    std::error_code err;
    // An OUTDIR that exists already is no error, and the error_code form reports a failure here
    // instead of throwing.
    std::filesystem::create_directories(outdir, err);
    if (err) {
        fprintf(stderr, "fontsheet: %s: %s\n", outdir, err.message().c_str());
        return 1;
    }
    const Font fonts[] = {
        ascii_font("Font8", Font8),       ascii_font("Font12", Font12),       ascii_font("Font16", Font16),
        ascii_font("Font20", Font20),     ascii_font("Font24", Font24),       table_font("Font12CN", Font12CN),
        table_font("Font24CN", Font24CN),
    };
    for (const Font &f : fonts) {
        int w, h;
        const int n = static_cast<int>(f.glyphs.size());
        // 95 glyphs are the characters 32 to 126: 16 a row, 6 rows. Up to 12 glyphs share one row;
        // other counts go 8 a row, so 20 take 3 rows.
        const std::vector<uint8_t> px = draw(f, scale, n == 95 ? 16 : n <= 12 ? n : 8, w, h);
        if (!write_png(std::string(outdir) + "/" + f.name + ".png", px, w, h))
            return 1;
    }
    return 0;
}
