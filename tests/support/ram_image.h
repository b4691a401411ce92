// Frame images as the controller's RAM holds them: image row j is column
// 127 - j, its byte p is page p, with the bit order reversed (the image keeps
// its leftmost pixel in bit 7, the controller the first row of a page in bit
// 0). Worked out here, not by the driver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

using Image = std::array<uint8_t, 2048>;

inline uint8_t reversed(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r = static_cast<uint8_t>(r | (0x80 >> i));
    return r;
}

// The byte the controller holds at (page, column) once the image is shown.
inline uint8_t ram_byte(const Image &image, int page, int column)
{
    return reversed(image[static_cast<size_t>(page + (127 - column) * 16)]);
}

// Puts the byte the controller is to hold at (page, column) into the image.
inline void set_ram_byte(Image &image, int page, int column, uint8_t value)
{
    image[static_cast<size_t>(page + (127 - column) * 16)] = reversed(value);
}

// Bytes of small cases of traffic: change i makes (page, column) 0xA0 + i.
struct RamChange {
    int page, column;
};

inline void put_changes(Image &image, const std::vector<RamChange> &changes)
{
    for (size_t i = 0; i < changes.size(); i++)
        set_ram_byte(image, changes[i].page, changes[i].column, static_cast<uint8_t>(0xA0 + i));
}

inline Image random_image(std::mt19937 &rng)
{
    Image image;
    for (uint8_t &b : image)
        b = static_cast<uint8_t>(rng());
    return image;
}
