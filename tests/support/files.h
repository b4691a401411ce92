// A whole file read at once: as text, or as the bytes of a container such as
// std::vector<uint8_t>. Empty when it cannot be read.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

template <typename Contents = std::string>
Contents read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Contents(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in dir of temporary files left by a replace-by-rename (".tmp" in them).
inline std::vector<std::string> temporary_files(const std::string &dir)
{
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}
