// Reads and draws one 128 x 128 BMP file, for instruction counts:
//   valgrind --tool=callgrind --toggle-collect=GUI_ReadBmp build/bench/bench_bmp_read mono
// counts what GUI_ReadBmp costs, opening the file to the last pixel drawn.
// The file is written first, with the project's writer, into a temporary
// directory that is removed afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BMP_writer.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"

namespace {

struct Mode {
    const char *name;
    uint8_t (*read)(const char *, uint16_t, uint16_t);
    uint16_t bits;
    uint8_t scale; // of the 128 x 128 image drawn into, rotated half a turn as in the demos
};

const Mode kModes[] = {
    {"mono", GUI_ReadBmp, 1, 2},          {"gray4", GUI_ReadBmp_4Gray, 4, 4},
    {"gray16", GUI_ReadBmp_16Gray, 4, 16}, {"c65k", GUI_ReadBmp_65K, 16, 65},
    {"seven", GUI_ReadBmp_RGB_7Color, 24, 16},
};

// A picture whose pixels vary; 24-bit pixels are drawn from the seven colours.
std::vector<uint8_t> picture(uint16_t bits)
{
    static const uint8_t colours[7][3] = {{0, 0, 0},   {255, 255, 255}, {0, 255, 0},  {255, 0, 0},
                                          {0, 0, 255}, {0, 255, 255},   {0, 128, 255}};
    std::vector<uint8_t> rows(128u * 128u * bits / 8);
    uint32_t seed = 1;
    for (size_t i = 0; i < rows.size(); i++) {
        seed = seed * 1103515245u + 12345u;
        rows[i] = static_cast<uint8_t>(seed >> 16);
        if (bits == 24 && i % 3 == 2)
            std::memcpy(&rows[i - 2], colours[rows[i] % 7], 3);
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    const Mode *mode = nullptr;
    for (const Mode &m : kModes)
        if (argc == 2 && std::strcmp(argv[1], m.name) == 0)
            mode = &m;
    if (mode == nullptr) {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s mono|gray4|gray16|c65k|seven\n"
                     "reads and draws one 128 x 128 BMP file of that depth into a 128 x 128 image\n",
                     argv[0]);
        return help ? 0 : 2;
    }

    char dir[] = "/tmp/bmp_read.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(dir) + "/picture.bmp";
    const std::vector<uint8_t> rows = picture(mode->bits);
    const BMP_PICTURE p = {128, 128, mode->bits, rows.data(), 128u * mode->bits / 8, nullptr};
    if (BMP_Write(path.c_str(), &p) != 0) {
        std::perror(path.c_str());
        rmdir(dir);
        return 1;
    }

    Paint_NewImage(nullptr, 128, 128, ROTATE_180, BLACK);
    Paint_SetScale(mode->scale);
    std::vector<uint8_t> image(static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte);
    Paint_SelectImage(image.data());
    const int result = mode->read(path.c_str(), 0, 0);

    unlink(path.c_str());
    rmdir(dir);
    return result;
}
