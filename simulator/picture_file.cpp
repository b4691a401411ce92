/*
 * Writes a glass to a picture file and reads one back from PBM. write_picture picks the format by
 * the path's ending, lets put_png or put_pbm fill a ReplacingFile, and commits it only once the
 * whole picture is written. PNG pixels are enlarged and their grey follows the contrast; PBM holds
 * one bit per pixel, which read_pbm unpacks in the same order.
 */
#include "picture_file.h"

#ifdef OSTREL_SIM_PNG
#include <png.h>
#endif

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "replacing_file.h"

namespace sim {

namespace {

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The match is case-sensitive: "a.PNG" is written as PBM.
bool ends_with_png(const std::string &path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

// Packs eight pixels to a byte, leftmost in the high bit: x = 10 sets 0x20 in byte 1. A set bit is
// a lit pixel, though PBM viewers show it black.
bool put_pbm(FILE *f, const Glass &g)
{
    fprintf(f, "P4\n%d %d\n", Glass::kSize, Glass::kSize);
    for (int y = 0; y < Glass::kSize; y++) {
        uint8_t row[Glass::kSize / 8] = {};
        for (int x = 0; x < Glass::kSize; x++)
            if (g.at(x, y))
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        if (fwrite(row, 1, sizeof row, f) != sizeof row)
            return false;
    }
    return true;
}

#ifdef OSTREL_SIM_PNG
// libpng reports through these instead of printing: an error ends the
// picture (the system's errno from the failed write is kept), a warning
// changes nothing in what is written.
[[noreturn]] void png_failed(png_structp png, png_const_charp)
{
    // put_png clears errno first, so zero here means libpng failed without a system error.
    if (errno == 0)
        errno = EIO;
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

bool put_png(FILE *f, const Glass &g, int scale)
{
    // Everything that needs destroying exists before setjmp: libpng reports
    // errors by jumping back there.
    const int side = Glass::kSize * scale;
    std::vector<uint8_t> row(static_cast<size_t>(side));
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        // Destroying the structures may change errno, so the cause is kept across it.
        const int err = errno;
        png_destroy_write_struct(&png, info ? &info : nullptr);
        errno = err;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint8_t on = lit_grey(g.contrast);
    for (int y = 0; y < side; y++) {
        // Dividing by scale repeats each pixel: at scale 3, columns 0 to 2 all show pixel 0. The
        // scale must be at least 1, which write_picture ensures.
        for (int x = 0; x < side; x++)
            row[static_cast<size_t>(x)] = g.at(x / scale, y / scale) ? on : 0;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
#else
// Without libpng the setting refuses a .png name before anything is drawn.
bool put_png(FILE *, const Glass &, int)
{
    errno = ENOSYS;
    return false;
}
#endif

} // namespace

uint8_t lit_grey(uint8_t contrast)
{
    // Maps 0 to 255 onto 0xB0 to 0xFF, so lit pixels stay bright at the lowest contrast. For 0x80:
    // 128 * 79 / 255 = 39, giving 215.
    return static_cast<uint8_t>(0xB0 + (contrast * (0xFF - 0xB0)) / 0xFF);
}

bool write_picture(const std::string &path, const Glass &glass, int png_scale)
{
    ReplacingFile out(path);
    if (!out.file())
        return false;
    const bool ok = ends_with_png(path) ? put_png(out.file(), glass, png_scale < 1 ? 1 : png_scale)
                                        : put_pbm(out.file(), glass);
    return ok && out.commit();
}

bool read_pbm(const std::string &path, Glass &glass)
{
    File f(fopen(path.c_str(), "rb"));
    int w = 0, h = 0;
    // The fgetc takes the single whitespace byte that ends the header; the pixel data starts right
    // after it.
    if (!f || fscanf(f.get(), "P4 %d %d", &w, &h) != 2 || w != Glass::kSize || h != Glass::kSize || fgetc(f.get()) == EOF)
        return false;
    for (int y = 0; y < Glass::kSize; y++) {
        uint8_t row[Glass::kSize / 8];
        if (fread(row, 1, sizeof row, f.get()) != sizeof row)
            return false;
        // Rows go straight into glass, so a file that ends early leaves the rows already read in
        // it. The contrast is not touched.
        for (int x = 0; x < Glass::kSize; x++)
            glass.lit[static_cast<size_t>(y * Glass::kSize + x)] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return true;
}

} // namespace sim
