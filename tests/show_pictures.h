// Picture files made in the tests, of every kind ostrel-show reads, from a
// grey picture (a byte a pixel, rows from the top).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GreyPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A picture of w x h whose grey levels vary in both directions.
GreyPicture gradient(int w, int h);

// Lossless kinds hold the levels exactly, but for the depth they allow.
void write_png_grey(const std::string &path, const GreyPicture &p);
// As grey RGB, each pixel's alpha given by alpha(x, y).
void write_png_rgba(const std::string &path, const GreyPicture &p, uint8_t (*alpha)(int x, int y));
void write_jpeg(const std::string &path, const GreyPicture &p, int quality);
// A palette of the 256 grey levels; pixels at transparent (if >= 0) are that index.
void write_gif(const std::string &path, const GreyPicture &p, bool interlaced, int transparent = -1);
// bits 1, 4, 8 (grey palettes, the level's top bits), 16 (5-5-5), 24, 32;
// bottom-up unless top_down.
void write_bmp(const std::string &path, const GreyPicture &p, int bits, bool top_down = false);

// The level a picture of that many bits a pixel keeps of level v.
uint8_t kept_level(uint8_t v, int bits);
