// A small image bound to Paint for drawing tests, and ways to look at what
// was drawn: the lit pixels, a region as rows of '#' and '.', or a pixel's
// stored 16-bit colour.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DEV_Config.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "sim_fixture.h"

using Pixel = std::pair<int, int>; // (x, y)
using Pixels = std::set<Pixel>;

// Every pixel of the rectangle from (x0, y0) to (x1, y1), both inclusive.
inline Pixels block(int x0, int y0, int x1, int y1)
{
    Pixels out;
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            out.insert({x, y});
    return out;
}

// An image of w x h bound to Paint and cleared to BLACK. Read back through at(),
// lit() and rows() only without rotation, where logical and stored coordinates
// agree. At scale 65 every pixel holds its colour whole.
class Canvas {
public:
    explicit Canvas(uint16_t w, uint16_t h, uint8_t scale = 2, uint16_t rotate = ROTATE_0) : w_(w), h_(h)
    {
        Paint_NewImage(nullptr, w, h, rotate, BLACK);
        Paint_SetScale(scale);
        bytes.assign(static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte, 0);
        Paint_SelectImage(bytes.data());
        Paint_Clear(BLACK);
    }

    bool at(int x, int y) const
    {
        return (bytes[static_cast<size_t>(y) * Paint.WidthByte + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
    }

    uint16_t colour(int x, int y) const
    {
        const size_t a = static_cast<size_t>(y) * Paint.WidthByte + 2 * static_cast<size_t>(x);
        return static_cast<uint16_t>(bytes[a] << 8 | bytes[a + 1]);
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

    std::vector<uint8_t> bytes;

private:
    int w_, h_;
};

inline Pixels lit(const sim::Glass &glass)
{
    Pixels out;
    for (int y = 0; y < sim::Glass::kSize; y++)
        for (int x = 0; x < sim::Glass::kSize; x++)
            if (glass.at(x, y))
                out.insert({x, y});
    return out;
}

// The panel's image as the demos bind it: drawn with ROTATE_180, logical
// (x, y) appears at screen (x, y).
inline Canvas panel_image()
{
    return Canvas(OLED_Ostrel_WIDTH, OLED_Ostrel_HEIGHT, 2, ROTATE_180);
}

// The simulated board, and what its panel shows of an image.
class PanelTest : public SimTest {
protected:
    sim::Glass show(const Canvas &image)
    {
        if (!started_) {
            testing::internal::CaptureStdout(); // the device layer's start-up lines
            EXPECT_EQ(DEV_ModuleInit(), 0);
            OLED_Ostrel_Init();
            testing::internal::GetCapturedStdout();
            started_ = true;
        }
        OLED_Ostrel_Display(image.bytes.data());
        return panel().glass();
    }

private:
    bool started_ = false;
};
