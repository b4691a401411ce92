// A whole file read at once: as text, or as the bytes of a container such as
// std::vector<uint8_t>. Empty when it cannot be read.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

template <typename Contents = std::string>
Contents read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Contents(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
