// The glass of the shell tools' tests: a panel image as the glass shows it
// (rotate 0, no flips) and the pictures the simulated board settled.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_file.h"

// Image pixel (x, y), 16 bytes a row, most significant bit leftmost, lights
// glass pixel (x, y).
inline sim::Glass glass_of(const std::array<uint8_t, 2048> &image)
{
    sim::Glass g;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            g.lit[static_cast<size_t>(y * 128 + x)] = (image[static_cast<size_t>(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
    return g;
}

// The pictures in a board's OSTREL_SIM_FRAMES directory, in order.
inline std::vector<sim::Glass> settled_pictures(const std::string &frames)
{
    std::vector<sim::Glass> all;
    for (int n = 1;; n++) {
        char name[32];
        snprintf(name, sizeof name, "/%06d.pbm", n);
        sim::Glass g;
        if (!sim::read_pbm(frames + name, g))
            return all;
        all.push_back(g);
    }
}
