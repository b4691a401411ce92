// Writes the seed corpus of the BMP fuzzers: small valid files of every depth
// the readers know.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BMP_writer.h"

namespace {

bool write_seed(const std::string &dir, uint16_t w, uint16_t h, uint16_t bits, const BMPRGBQUAD *palette,
                const char *tag)
{
    const uint32_t stride = (static_cast<uint32_t>(w) * bits + 7) / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h);
    for (size_t i = 0; i < rows.size(); i++) // the seven colours' bytes, and others
        rows[i] = static_cast<uint8_t>((i * 37) % 5 == 0 ? 0xFF : (i * 37) % 5 == 1 ? 0x80 : i * 29);
    const std::string path = dir + "/" + std::to_string(bits) + "bit_" + std::to_string(w) + "x" +
                             std::to_string(h) + tag + ".bmp";
    const BMP_PICTURE p = {w, h, bits, rows.data(), stride, palette};
    if (BMP_Write(path.c_str(), &p) != 0) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: %s DIR\nwrites the BMP seed corpus into DIR\n", argv[0]);
        return argc == 2 ? 0 : 2;
    }
    const std::string dir = argv[1];
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    const BMPRGBQUAD white_first[2] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}};
    bool ok = true;
    for (const uint16_t bits : {1, 4, 16, 24})
        for (const uint16_t w : {1, 5, 8, 13})
            ok = write_seed(dir, w, w % 4 + 1, bits, nullptr, "") && ok;
    ok = write_seed(dir, 6, 3, 1, white_first, "_white_first") && ok;
    return ok ? 0 : 1;
}
