// Drawing a row of pixels at once into the image bound to Paint: the same
// image as Paint_SetPixel called for each pixel in turn, for a fraction of its
// cost where rotation is 0 or 180. Used by the BMP readers; C++ only, inside
// the library and its tests.
#pragma once

#include <cstdint>

#include "GUI_Paint.h"

namespace paint {

// Stores Color for memory column X of a stored row, as Paint_SetPixel does.
inline void store_pixel(uint8_t *row, uint16_t X, uint16_t Color, uint16_t Scale)
{
    if (Scale == 2) { // the panel's image, tested first
        uint8_t &b = row[X / 8];
        const auto mask = static_cast<uint8_t>(0x80 >> (X % 8));
        b = Color == 0 ? static_cast<uint8_t>(b & ~mask) : static_cast<uint8_t>(b | mask);
        return;
    }
    switch (Scale) {
    case 4: {
        const int k = 2 * (X % 4);
        uint8_t &b = row[X / 4];
        const uint8_t level = Color & 0x03;
        b = static_cast<uint8_t>((b & ~(0xC0 >> k)) | ((level << 6) >> k));
        break;
    }
    case 16: {
        const int k = 4 * (X % 2);
        uint8_t &b = row[X / 2];
        const uint8_t level = Color & 0x0F;
        b = static_cast<uint8_t>((b & ~(0xF0 >> k)) | ((level << 4) >> k));
        break;
    }
    case 65:
        row[2 * X] = static_cast<uint8_t>(Color >> 8);
        row[2 * X + 1] = static_cast<uint8_t>(Color & 0xFF);
        break;
    default:
        break;
    }
}

using Value = uint16_t (*)(const uint8_t *row, uint32_t x);

// Rows of pixels x = 0 to count - 1 (count at most 65536), each drawn exactly
// as Paint_SetPixel(Xstart + x, Ypoint, colour of x) in turn would draw it, the
// sum taken as a 16-bit value. Takes the layout of the image bound to Paint
// when made: draw with it while that layout stays.
class Rows {
public:
    Rows(uint16_t Xstart, uint32_t count);

    // The colour of x is `set` where bit x of `bits` is 1 (bit 7 of a byte is
    // its leftmost pixel, as in a one-bit image row), `clear` where it is 0.
    // Reads no byte of `bits` beyond the (count + 7) / 8 that hold the pixels.
    void draw_bits(uint16_t Ypoint, const uint8_t *bits, uint16_t set, uint16_t clear) const;
    // The colour of x is value(row, x).
    void draw_values(uint16_t Ypoint, const uint8_t *row, Value value) const;

    // Logical columns x to x + n - 1 land on memory columns from X on.
    struct Run {
        uint32_t x, n;
        uint16_t X;
    };

private:
    // The memory row of Ypoint, or none.
    uint8_t *memory_row(uint16_t Ypoint) const;
    uint16_t column(const Run &r, uint32_t k) const { return forward_ ? uint16_t(r.X + k) : uint16_t(r.X - k); }

    uint16_t Xstart_;
    uint32_t count_;
    // Rotation 0 or 180 with a mirroring and scale Paint_SetPixel knows:
    // each logical row is a memory row, its columns rising with x (forward)
    // or falling, in one run, or in two when Xstart + x wraps past 65535 back
    // into the image. Otherwise every pixel goes through Paint_SetPixel.
    bool straight_;
    bool forward_ = true, rows_forward_ = true;
    Run runs_[2] = {};
    int run_count_ = 0;
};

// Pixel by pixel through Paint_SetPixel is the reference that the tests and
// the fuzz harnesses compare the faster ways against.
enum class RowDrawing { Fastest, PixelByPixel };
void set_row_drawing(RowDrawing how);

} // namespace paint
