// Writes the seed corpora of the fuzzers: small valid BMP files of every
// depth the readers know, and the small fonts of the tests as BDF and in
// several of PCF's forms.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BMP_writer.h"
#include "font_fixture.h"

namespace {

// The name is made of depth, size and tag, so two seeds that share depth and size need different
// tags or the later one replaces the earlier.
bool write_seed(const std::string &dir, uint16_t w, uint16_t h, uint16_t bits, const BMPRGBQUAD *palette,
                const char *tag)
{
    // Bits rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes a row.
    const uint32_t stride = (static_cast<uint32_t>(w) * bits + 7) / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h);
    // Since i * 37 leaves the same remainder by 5 as i * 2, 0xFF falls at 0, 5, 10 and 0x80 at 3,
    // 8, 13; the others take the low byte of i * 29, so index 9 gives 261 - 256 = 5.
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

const std::vector<FixtureGlyph> kGlyphs = {
    {'A', 6, 0, 0, {"..#..", ".#.#.", "#...#", "#####", "#...#"}},
    {0x4E2D, 12, 1, -2, {"#.........#", ".#.......#.", "..#######..", "#....#....#", "###########"}},
    {'g', 5, -1, -2, {".###", "#..#", ".###", "...#", "###."}},
    {' ', 4, 0, 0, {}},
};

bool save(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Needs DIR/bdf and DIR/pcf to exist already; main makes them first. Each save runs whatever the
// earlier ones returned, and one failure makes the result false.
bool write_font_seeds(const std::string &dir)
{
    bool ok = save(dir + "/bdf/fixture.bdf", bdf_text(kGlyphs, 7, 3));
    ok = save(dir + "/bdf/latin1.bdf", bdf_text({kGlyphs[0], kGlyphs[2]}, 6, 2, "ISO8859")) && ok;
    int n = 0;
    for (const PcfForm &form : {PcfForm{}, PcfForm{false, false, 1, 1, false}, PcfForm{true, false, 4, 2, true},
                                PcfForm{false, true, 8, 4, false}}) {
        const auto bytes = pcf_bytes(kGlyphs, 7, 3, form);
        ok = save(dir + "/pcf/form" + std::to_string(n++) + ".pcf", std::string(bytes.begin(), bytes.end())) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        // Help counts only as the sole argument; with a second one after it, the usage goes to
        // stderr and the status is 2.
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s BMP_DIR FONT_DIR\nwrites the BMP seed corpus into BMP_DIR, the font ones into "
                     "FONT_DIR/bdf and FONT_DIR/pcf\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    const std::string dir = argv[1], fonts = argv[2];
    // Each font subdirectory follows its parent, as mkdir makes one level only.
    for (const std::string &d : {dir, fonts, fonts + "/bdf", fonts + "/pcf"})
        if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "%s: %s\n", d.c_str(), std::strerror(errno));
            return 1;
        }
    const BMPRGBQUAD white_first[2] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}};
    bool ok = true;
    // Sixteen files: the widths 1, 5, 8 and 13 get the heights 2, 2, 1 and 2 from w % 4 + 1.
    for (const uint16_t bits : {1, 4, 16, 24})
        for (const uint16_t w : {1, 5, 8, 13})
            ok = write_seed(dir, w, w % 4 + 1, bits, nullptr, "") && ok;
    ok = write_seed(dir, 6, 3, 1, white_first, "_white_first") && ok;
    ok = write_font_seeds(fonts) && ok;
    return ok ? 0 : 1;
}
