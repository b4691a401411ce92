// Pictures of the glass: binary PBM (1 = lit) for tests, PNG for people.
#pragma once

#include <string>

#include "glass.h"

namespace sim {

// Brightness of a lit pixel in a PNG: follows the contrast register, yet stays
// clearly visible at contrast 0.
uint8_t lit_grey(uint8_t contrast);

// Writes the glass to path, PNG when it ends in .png, PBM otherwise. The file
// is replaced atomically. Returns false (errno set) when it cannot be written.
bool write_picture(const std::string &path, const Glass &glass, int png_scale);

// Reads a binary 128 x 128 PBM written by write_picture; false when it is not one.
bool read_pbm(const std::string &path, Glass &glass);

} // namespace sim
