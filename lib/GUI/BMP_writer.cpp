/*
 * Builds a complete BMP file in memory and hands it to the file layer in one piece. BMP_Write does
 * the encoding: it checks the picture, then appends headers, palette and padded rows to one byte
 * vector. The other entry points end up there through BMP_WriteImage, which describes the stored
 * image by bit depth and stride and first converts the layouts that BMP cannot hold. Arguments are
 * checked and the output buffer is reserved before the target path is touched.
 */
#include "BMP_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "GUI_Paint.h"
#include "replacing_file.h"

namespace {

uint32_t pixel_bytes(uint32_t width, uint16_t bits)
{
    // Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
    return (width * bits + 7) / 8;
}

uint32_t round_up4(uint32_t n)
{
    return (n + 3) / 4 * 4;
}

void put16(std::vector<uint8_t> &out, uint32_t v)
{
    // Low byte first whatever the host's byte order, so 0x4D42 comes out as 0x42, 0x4D.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Replaced whole by rename, or written into where path is a FIFO or a device.
int write_file(const char *path, const std::vector<uint8_t> &bytes)
{
    files::ReplacingFile out(path);
    if (!out.file())
        return -1;
    if (fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
        // Saved first because fflush may overwrite errno; EIO stands in if the short write left it
        // 0.
        const int err = errno;
        fflush(out.file()); // the rest is dropped with the temporary file
        errno = err ? err : EIO;
        return -1;
    }
    return out.commit() ? 0 : -1;
}

int fail(int err)
{
    errno = err;
    return -1;
}

} // namespace

extern "C" {

int BMP_Write(const char *path, const BMP_PICTURE *p)
{
    if (path == nullptr || p == nullptr || p->Rows == nullptr || p->Width == 0 || p->Height == 0)
        return fail(EINVAL);
    if (p->BitCount != 1 && p->BitCount != 4 && p->BitCount != 16 && p->BitCount != 24)
        return fail(EINVAL);
    const uint32_t row_pixels = pixel_bytes(p->Width, p->BitCount);
    if (p->RowStride < row_pixels)
        return fail(EINVAL);
    const uint32_t row_bytes = round_up4(row_pixels);
    const uint32_t entries = p->BitCount <= 4 ? 1u << p->BitCount : 0;
    // Pixel data starts at 62 for 1 bit, 118 for 4 bits and 54 without a palette.
    const uint32_t offset = 54 + 4 * entries;
    if (static_cast<uint64_t>(row_bytes) * p->Height + offset > UINT32_MAX)
        return fail(EFBIG); // the file header counts bytes in 32 bits
    // Cannot overflow: the 64-bit check above has already bounded it.
    const uint32_t data_bytes = row_bytes * p->Height;

    std::vector<uint8_t> out;
    try {
        // This is the exact final size, so the appends below never reallocate and running out of
        // memory shows up here as ENOMEM.
        out.reserve(offset + data_bytes);
    } catch (const std::exception &) {
        return fail(ENOMEM);
    }
    put16(out, 0x4D42); // "BM"
    put32(out, offset + data_bytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, p->Width);
    put32(out, p->Height);
    put16(out, 1);
    put16(out, p->BitCount);
    put32(out, 0); // uncompressed
    put32(out, data_bytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (uint32_t i = 0; i < entries; i++) {
        if (p->Palette != nullptr) {
            const BMPRGBQUAD &q = p->Palette[i];
            out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReversed});
        } else {
            // Spreads the indices over 0 to 255: 0 and 255 for two entries, steps of 17 for
            // sixteen.
            const auto grey = static_cast<uint8_t>(i * 255 / (entries - 1));
            out.insert(out.end(), {grey, grey, grey, 0});
        }
    }
    for (uint32_t y = p->Height; y-- > 0;) { // bottom row first
        const uint8_t *row = p->Rows + static_cast<size_t>(y) * p->RowStride;
        out.insert(out.end(), row, row + row_pixels);
        // Zero fill up to a multiple of 4: a 2-byte row gets 2 more bytes.
        out.insert(out.end(), row_bytes - row_pixels, 0);
    }
    return write_file(path, out);
}

int BMP_WriteImage(const char *path, const uint8_t *image, uint16_t width, uint16_t height, uint16_t scale)
{
    if (image == nullptr || width == 0 || height == 0)
        return fail(EINVAL);
    // Depth and stride are set per scale below; the null palette selects the default grey ramp.
    BMP_PICTURE p = {width, height, 0, image, 0, nullptr};
    switch (scale) {
    case 2:
        p.BitCount = 1;
        p.RowStride = (width + 7u) / 8;
        return BMP_Write(path, &p);
    case 16:
        p.BitCount = 4;
        p.RowStride = (width + 1u) / 2;
        return BMP_Write(path, &p);
    case 4:
    case 65:
        break;
    default:
        return fail(EINVAL);
    }

    // Two bits a pixel and big-endian 16-bit cells have no BMP form: convert.
    const size_t stride = scale == 4 ? (width + 3u) / 4 : 2u * width;
    const size_t out_stride = scale == 4 ? (width + 1u) / 2 : 2u * width;
    std::vector<uint8_t> rows;
    try {
        // The zero fill matters: the scale 4 branch ORs two pixels into each byte.
        rows.assign(out_stride * height, 0);
    } catch (const std::exception &) {
        return fail(ENOMEM);
    }
    for (size_t y = 0; y < height; y++) {
        const uint8_t *in = image + y * stride;
        uint8_t *out = rows.data() + y * out_stride;
        for (size_t x = 0; x < width; x++) {
            if (scale == 4) {
                const int level = (in[x / 4] >> (6 - 2 * (x % 4))) & 0x03;
                // Levels 0 to 3 become 0, 5, 10 and 15, with even columns in the high half.
                out[x / 2] = static_cast<uint8_t>(out[x / 2] | (5 * level) << (x % 2 ? 0 : 4));
            } else {
                // Swaps each cell to the little-endian order of the file.
                out[2 * x] = in[2 * x + 1];
                out[2 * x + 1] = in[2 * x];
            }
        }
    }
    p.BitCount = scale == 4 ? 4 : 16;
    // `rows` stays alive until BMP_Write returns, which has copied the pixels by then.
    p.Rows = rows.data();
    p.RowStride = static_cast<uint32_t>(out_stride);
    return BMP_Write(path, &p);
}

int BMP_WritePaint(const char *path)
{
    // Uses the memory size, not Paint.Width and Paint.Height, which a rotation may swap.
    return BMP_WriteImage(path, Paint.Image, Paint.WidthMemory, Paint.HeightMemory, Paint.Scale);
}

int BMP_WriteFrame128(const char *path, const uint8_t *frame)
{
    return BMP_WriteImage(path, frame, 128, 128, 2);
}

} // extern "C"
