/*
 * Writes a grey picture held in memory to disk as PNG, JPEG, GIF or BMP, and says which level a
 * shallower depth leaves. gradient makes a picture, one of the writers stores it, and kept_level
 * gives the level to expect when the file is read back. The writers share no state, but each needs
 * pixels to hold width x height bytes. PNG, JPEG and GIF go through their libraries, while BMP is
 * laid out byte by byte. A failed assertion ends only the writer it is in; the calling test runs
 * on.
 */
#include "show_pictures.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <gtest/gtest.h>

// Levels climb from 0 to 255 along a row and by 3 with each row down, wrapping at 256: with w =
// 37, x = 36 gives 255 in row 0 and 258 % 256 = 2 in row 1. The max keeps a width of 1 from
// dividing by zero.
GreyPicture gradient(int w, int h)
{
    GreyPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.pixels[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>((x * 255 / std::max(1, w - 1) + y * 3) % 256);
    return p;
}

void write_png_grey(const std::string &path, const GreyPicture &p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_GRAY;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, p.pixels.data(), 0, nullptr)) << image.message;
}

void write_png_rgba(const std::string &path, const GreyPicture &p, uint8_t (*alpha)(int x, int y))
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            rgba.insert(rgba.end(), {p.at(x, y), p.at(x, y), p.at(x, y), alpha(x, y)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
}

void write_jpeg(const std::string &path, const GreyPicture &p, int quality)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler goes in before jpeg_create_compress, which may already report through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(p.width);
    c.image_height = static_cast<JDIMENSION>(p.height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first; the quality follows, as the
    // defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t *>(&p.pixels[static_cast<size_t>(c.next_scanline) * p.width]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
}

void write_gif(const std::string &path, const GreyPicture &p, bool interlaced, int transparent)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    // The version goes out with the screen descriptor, so it must be chosen before that; the
    // transparency extension belongs to GIF89.
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map), GIF_OK);
    if (transparent >= 0) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
    }
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr), GIF_OK);
    // giflib stores lines in the order they are handed over, so interlacing is done here. With 21
    // rows the passes write 0, 8, 16, then 4, 12, 20, then 2, 6, 10, 14, 18, then the odd rows.
    static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++)
        for (int y = interlaced ? start[pass] : 0; y < p.height; y += interlaced ? step[pass] : 1)
            ASSERT_EQ(EGifPutLine(gif, const_cast<uint8_t *>(&p.pixels[static_cast<size_t>(y * p.width)]), p.width),
                      GIF_OK);
    // A second frame, which is not shown.
    std::vector<GifPixelType> white(static_cast<size_t>(p.width), 255);
    // It covers the top row in white, so a reader that painted it would show 255 there.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, p.width, 1, false, nullptr), GIF_OK);
    ASSERT_EQ(EGifPutLine(gif, white.data(), p.width), GIF_OK);
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// For 200, 1 bit keeps 255, 4 bits 12 * 17 = 204, and 16 bits (25 * 255 + 15) / 31 = 206, where
// the 15 rounds to the nearest.
uint8_t kept_level(uint8_t v, int bits)
{
    switch (bits) {
    case 1:
        return v >= 128 ? 255 : 0;
    case 4:
        return static_cast<uint8_t>((v >> 4) * 17);
    case 16:
        return static_cast<uint8_t>(((v >> 3) * 255 + 15) / 31);
    default:
        return v;
    }
}

void write_bmp(const std::string &path, const GreyPicture &p, int bits, bool top_down)
{
    // Rows are padded to whole 32-bit words: 37 pixels of 24 bits are 111 bytes, stored as 112.
    const size_t row_bytes = (static_cast<size_t>(p.width) * bits + 31) / 32 * 4;
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const uint32_t offset = 14 + 40 + 4 * colours;
    // Everything starts at zero, which the |= of the 1 and 4 bit cases relies on, and which leaves
    // the compression field at none.
    std::vector<uint8_t> f(offset + row_bytes * static_cast<size_t>(p.height));
    const auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    le32(2, static_cast<uint32_t>(f.size()));
    le32(10, offset);
    le32(14, 40);
    le32(18, static_cast<uint32_t>(p.width));
    // A negative height marks rows stored from the top.
    le32(22, static_cast<uint32_t>(top_down ? -p.height : p.height));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    for (uint32_t i = 0; i < colours; i++) {
        const auto level = static_cast<uint8_t>(bits == 1 ? i * 255 : bits == 4 ? i * 17 : i);
        std::memset(&f[54 + 4 * i], level, 3);
    }
    for (int y = 0; y < p.height; y++) {
        uint8_t *row = &f[offset + row_bytes * static_cast<size_t>(top_down ? y : p.height - 1 - y)];
        for (int x = 0; x < p.width; x++) {
            const uint8_t v = p.at(x, y);
            switch (bits) {
            case 1:
                row[x / 8] |= static_cast<uint8_t>((v >= 128 ? 1 : 0) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>((v >> 4) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = v;
                break;
            case 16: {
                // 0x0421 has bits 0, 5 and 10 set, so 200 gives 25 * 0x0421 = 0x6739, stored as 39
                // 67.
                const uint16_t c = static_cast<uint16_t>((v >> 3) * 0x0421); // the same 5 bits thrice
                row[2 * x] = static_cast<uint8_t>(c);
                row[2 * x + 1] = static_cast<uint8_t>(c >> 8);
                break;
            }
            default:
                std::memset(&row[x * bits / 8], v, 3);
                break;
            }
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
}
