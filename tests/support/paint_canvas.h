// Drawing tests beyond the canvas: pixel sets, the lit pixels of the glass,
// and the panel's image shown on the simulated board.
#pragma once

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "canvas.h"
#include "sim_fixture.h"

// Every pixel of the rectangle from (x0, y0) to (x1, y1), both inclusive.
inline Pixels block(int x0, int y0, int x1, int y1)
{
    Pixels out;
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            out.insert({x, y});
    return out;
}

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
    return Canvas(OLED_Ostrel_WIDTH, OLED_Ostrel_HEIGHT, 2, 0x00, ROTATE_180);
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
        OLED_Ostrel_Display(image.data());
        return panel().glass();
    }

private:
    bool started_ = false;
};
