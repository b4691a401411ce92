/*
 * Draws the numbered frames of a small animation into the caller's 128 x 128 one-bit image. The
 * drawing library holds the current image, so draw_animation_frame selects and clears it before
 * the scene functions paint. Nothing carries over between frames: every position follows from n,
 * so frames can be drawn in any order.
 */
#include "animation.h"

#include <cmath>

#include "GUI_Paint.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Primitives land one pixel up and left of their coordinates.
uint16_t at(double v)
{
    return static_cast<uint16_t>(std::lround(v) + 1);
}

// Turns the corners by a about the vertical axis, then by b about the horizontal one, and joins
// their projections.
void cube(double t)
{
    static const int corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const double a = t * 0.9, b = t * 0.55;
    double px[8], py[8];
    for (int i = 0; i < 8; i++) {
        const double x = corners[i][0], y = corners[i][1], z = corners[i][2];
        const double x1 = x * std::cos(a) - z * std::sin(a), z1 = x * std::sin(a) + z * std::cos(a);
        const double y1 = y * std::cos(b) - z1 * std::sin(b), z2 = y * std::sin(b) + z1 * std::cos(b);
        // A corner lies sqrt(3) from the centre, so the divisor stays above 2.2; nearer corners,
        // with smaller z2, spread wider.
        const double scale = 70.0 / (z2 + 4.0);
        px[i] = 64 + x1 * scale;
        py[i] = 56 + y1 * scale;
    }
    for (const auto &e : edges)
        Paint_DrawLine(at(px[e[0]]), at(py[e[0]]), at(px[e[1]]), at(py[e[1]]), WHITE, DOT_PIXEL_1X1,
                       LINE_STYLE_SOLID);
}

void ball(double t)
{
    const double x = 64 + 52 * std::sin(t * 0.7);
    // The absolute value folds the sine into bounces, from 96 at the floor up to 66.
    const double y = 96 - 30 * std::fabs(std::sin(t * 2.2));
    Paint_DrawCircle(at(x), at(y), 5, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
}

void waves(double t)
{
    for (int x = 0; x < 128; x++) {
        const int y = 116 + static_cast<int>(std::lround(4 * std::sin(x * 0.12 + t * 3.0)));
        for (int yy = y; yy < 128; yy += 3)
            Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(yy), WHITE);
    }
}

void stars(int n)
{
    // A fixed sky drifting left; the generator keeps every frame reproducible.
    uint32_t seed = 12345;
    for (int i = 0; i < 24; i++) {
        seed = seed * 1103515245u + 12345u;
        const int x0 = static_cast<int>((seed >> 8) % 128);
        seed = seed * 1103515245u + 12345u;
        const int y = 12 + static_cast<int>((seed >> 8) % 90);
        // Stars move 1, 1/2 or 1/3 pixel a frame. Adding 128 lifts a negative remainder: x0 = 10
        // and n = 20 at full speed give -10, then 118.
        const int x = ((x0 - n / (1 + i % 3)) % 128 + 128) % 128;
        Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), WHITE);
    }
}

} // namespace

void draw_animation_frame(int n, uint8_t *image)
{
    Paint_NewImage(image, 128, 128, ROTATE_0, BLACK);
    Paint_Clear(BLACK);
    const double t = n * 2 * kPi / 240.0;
    stars(n);
    cube(t);
    ball(t);
    waves(t);
    Paint_DrawNum(2, 1, n, &Font8, 0, WHITE, WHITE);
}
