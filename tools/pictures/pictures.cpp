// ostrel-pictures: draws the three sample pictures of the test demo with the
// drawing library and writes them as one-bit BMP files.
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>

#include "BMP_writer.h"
#include "GUI_Paint.h"
#include "replacing_file.h"
#include "standard_output.h"

namespace {

using Frame = std::array<uint8_t, 2048>;

// 4 x 4 ordered dither: level 0 (dark) to 1 (lit) to a pixel.
bool dither(double level, int x, int y)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The half step makes both ends exact: level 0 lights nothing (0 > 0.5 fails) and level 1
    // lights everything (16 > 15.5). Level 0.5 gives 8, which passes the entries 0 to 7, half of
    // each 4 x 4 tile.
    return level * 16 > bayer[y % 4][x % 4] + 0.5;
}

void title_card()
{
    // Coordinates count from 1 here, so 1 to 128 frames the outermost pixels of the image.
    Paint_DrawRectangle(1, 1, 128, 128, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    Paint_DrawRectangle(4, 4, 125, 125, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    // Five rings; the largest reaches down to 80 and so stays clear of the text at 86.
    for (int r = 6; r <= 30; r += 6)
        Paint_DrawCircle(64, 50, static_cast<uint16_t>(r), WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    Paint_DrawCircle(64, 50, 3, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
    Paint_DrawString_EN(13, 86, "ostrel", &Font24, WHITE, WHITE);
    Paint_DrawString_EN(15, 111, "SH1107 128x128", &Font8, WHITE, WHITE);
}

void mandelbrot()
{
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            // Both axes use the same step, 2.8 / 128, so the shape is not stretched.
            const std::complex<double> c(-2.1 + x * 2.8 / 128, -1.4 + y * 2.8 / 128);
            std::complex<double> z = 0;
            int i = 0;
            // std::norm is the squared magnitude, so 4 means a distance of 2, beyond which a point
            // is sure to escape. The limit of 64 ends the loop for points that do not.
            while (i < 64 && std::norm(z) < 4) {
                z = z * z + c;
                i++;
            }
            // The set lit, its surroundings shaded by how fast they escape.
            const double level = i == 64 ? 1.0 : std::clamp((i - 3) / 20.0, 0.0, 0.9);
            // Escaping after 13 steps gives level 0.5. The cap of 0.9 still leaves 2 pixels in 16
            // dark, which keeps the slowest surroundings apart from the solid set.
            Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), dither(level, x, y) ? WHITE : BLACK);
        }
}

// The stars go first: the disc writes its dark pixels too and so covers those behind it.
void moon()
{
    uint32_t seed = 2026;
    for (int i = 0; i < 60; i++) {
        seed = seed * 1664525u + 1013904223u;
        Paint_SetPixel(static_cast<uint16_t>((seed >> 9) % 128), static_cast<uint16_t>((seed >> 20) % 128), WHITE);
    }
    // A sphere lit from the upper left, with a few craters.
    const double cx = 70, cy = 58, r = 44;
    const double light[3] = {-0.6, -0.5, 0.62};
    const double craters[][3] = {{55, 45, 7}, {82, 70, 9}, {68, 38, 4}, {88, 48, 5}, {60, 78, 6}};
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const double dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
            if (d2 > 1)
                continue;
            // Completes the unit vector pointing out of the sphere at this pixel. The test on d2
            // above keeps the root's argument from going negative.
            const double dz = std::sqrt(1 - d2);
            // The cosine between surface and light; y grows downwards, so negative x and y mean
            // upper left. Sides turned away would come out negative and are held at 0.
            double level = std::max(0.0, dx * light[0] + dy * light[1] + dz * light[2]);
            // A crater dims rather than blackens: level 0.8 becomes 0.44, or 7 lit pixels in 16
            // instead of 13.
            for (const auto &c : craters)
                if (std::hypot(x - c[0], y - c[1]) < c[2])
                    level *= 0.55;
            Paint_SetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), dither(level, x, y) ? WHITE : BLACK);
        }
    Paint_DrawString_EN(4, 116, "moon", &Font8, WHITE, WHITE);
}

// Runs draw on a fresh black image and saves the result. draw takes no image because it paints on
// the one selected here, which lives only until this function returns.
bool write(const std::string &path, void (*draw)())
{
    Frame frame{};
    Paint_NewImage(frame.data(), 128, 128, ROTATE_0, BLACK);
    Paint_Clear(BLACK);
    draw();
    if (BMP_WriteFrame128(path.c_str(), frame.data()) != 0) {
        fprintf(stderr, "ostrel-pictures: %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    printf("wrote %s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    tool::start_output("ostrel-pictures");
    // An empty DIR names no directory: a usage error, like an option.
    if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '\0'))) {
        // Help counts only as the sole argument; with a second one it is a usage error, on stderr
        // with status 2.
        const bool help = argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0);
        if (!help && argc == 2 && argv[1][0] == '\0')
            fputs("ostrel-pictures: DIR is empty: name a directory\n", stderr);
        fputs("usage: ostrel-pictures [DIR]\n\nDraws the test demo's pictures ostrel.bmp, ostrel_2.bmp and "
              "ostrel_3.bmp\n(128 x 128, one bit) into DIR (default: pic), created when missing.\n",
              help ? stdout : stderr);
        return help ? tool::finish(0) : 2;
    }
    // A signal that ends the tool takes the picture being written with it.
    signal(SIGXFSZ, SIG_IGN);
    files::remove_temporaries_on_signals();
    const std::string dir = argc == 2 ? argv[1] : "pic";
    // Creates the last part of the path only, so a missing parent is an error; a name that exists
    // already is accepted.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "ostrel-pictures: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    // The chain stops at the first failure; pictures written before it stay.
    const bool ok = write(dir + "/ostrel.bmp", title_card) && write(dir + "/ostrel_2.bmp", mandelbrot) &&
                    write(dir + "/ostrel_3.bmp", moon);
    return tool::finish(ok ? 0 : 1);
}
