// An image bound to Paint for drawing tests, with guard bytes behind it that
// nothing may touch, and ways to look at what was drawn: a pixel's stored
// value, the lit pixels, a region as rows of '#' and '.', or whether anything
// changed at all.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GUI_Paint.h"

using Pixel = std::pair<int, int>; // (x, y)
using Pixels = std::set<Pixel>;

// An image of w x h in memory at the given scale, every byte `fill`, bound to
// Paint with the given rotation. Pixels are read back at memory coordinates,
// which are the logical ones without rotation or mirroring.
class Canvas {
public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0x5C;

    Canvas(uint16_t w, uint16_t h, uint8_t scale = 2, uint8_t fill = 0x00, uint16_t rotate = ROTATE_0) : w_(w), h_(h)
    {
        Paint_NewImage(nullptr, w, h, rotate, BLACK);
        Paint_SetScale(scale);
        scale_ = Paint.Scale;
        width_byte_ = Paint.WidthByte;
        bytes_.assign(static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte, fill);
        bytes_.insert(bytes_.end(), kGuard, kGuardByte);
        Paint_SelectImage(bytes_.data());
        before_ = bytes_;
    }
    // Paint holds on to this one's memory.
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // The value stored for memory pixel (x, y), in the form Paint_SetPixel stores.
    uint16_t at(uint32_t x, uint32_t y) const { return value(bytes_, x, y); }
    uint16_t at_before(uint32_t x, uint32_t y) const { return value(before_, x, y); }
    // A colour as this canvas's scale stores it.
    uint16_t stored_form(uint16_t v) const
    {
        switch (scale_) {
        case 2: return v != 0;
        case 4: return v & 3;
        case 16: return v & 0x0F;
        default: return v;
        }
    }

    Pixels lit() const
    {
        Pixels out;
        for (int y = 0; y < h_; y++)
            for (int x = 0; x < w_; x++)
                if (at(x, y))
                    out.insert({x, y});
        return out;
    }

    std::vector<std::string> rows(int x0, int y0, int w, int h) const
    {
        std::vector<std::string> out;
        for (int y = y0; y < y0 + h; y++) {
            std::string row;
            for (int x = x0; x < x0 + w; x++)
                row += at(x, y) ? '#' : '.';
            out.push_back(row);
        }
        return out;
    }

    bool guard_intact() const
    {
        for (size_t i = size(); i < bytes_.size(); i++)
            if (bytes_[i] != kGuardByte)
                return false;
        return true;
    }
    bool unchanged() const { return bytes_ == before_; }
    const uint8_t *data() const { return bytes_.data(); }
    uint8_t *data() { return bytes_.data(); }
    size_t size() const { return bytes_.size() - kGuard; } // the image without the guard

private:
    uint16_t value(const std::vector<uint8_t> &bytes, uint32_t x, uint32_t y) const
    {
        const uint8_t *row = bytes.data() + y * width_byte_;
        switch (scale_) {
        case 2: return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4: return (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
        case 16: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        default: return static_cast<uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
        }
    }

    int w_, h_;
    uint8_t scale_;
    uint16_t width_byte_;
    std::vector<uint8_t> bytes_, before_;
};
