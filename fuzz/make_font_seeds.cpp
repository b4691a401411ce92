// Writes the seed corpus of the font fuzzers: the small fonts of the tests,
// as BDF (DIR/bdf) and in several of PCF's forms (DIR/pcf).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "font_fixture.h"

namespace {

// The order matters: main picks entries 0 and 2, 'A' and 'g', by index for the Latin-1 font,
// leaving out 0x4E2D, which that character set cannot hold.
const std::vector<FixtureGlyph> kGlyphs = {
    {'A', 6, 0, 0, {"..#..", ".#.#.", "#...#", "#####", "#...#"}},
    {0x4E2D, 12, 1, -2, {"#.........#", ".#.......#.", "..#######..", "#....#....#", "###########"}},
    {'g', 5, -1, -2, {".###", "#..#", ".###", "...#", "###."}},
    {' ', 4, 0, 0, {}},
};

// A file that cannot be opened is reported here too: the insertion then does nothing and the
// stream stays failed.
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: %s DIR\nwrites the font seed corpus into DIR/bdf and DIR/pcf\n",
                     argv[0]);
        return argc == 2 ? 0 : 2;
    }
    const std::string dir = argv[1];
    // The parent comes before its two subdirectories, since mkdir makes one level only. EEXIST is
    // accepted, so a second run into the same place goes on.
    for (const std::string &d : {dir, dir + "/bdf", dir + "/pcf"})
        if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "%s: %s\n", d.c_str(), std::strerror(errno));
            return 1;
        }
    bool ok = save(dir + "/bdf/fixture.bdf", bdf_text(kGlyphs, 7, 3));
    // The call stands left of && so that it runs even when an earlier save failed; ok still stays
    // false.
    ok = save(dir + "/bdf/latin1.bdf", bdf_text({kGlyphs[0], kGlyphs[2]}, 6, 2, "ISO8859")) && ok;
    int n = 0;
    for (const PcfForm &form : {PcfForm{}, PcfForm{false, false, 1, 1, false}, PcfForm{true, false, 4, 2, true},
                                PcfForm{false, true, 8, 4, false}}) {
        const auto bytes = pcf_bytes(kGlyphs, 7, 3, form);
        // Built from the iterator pair, the string keeps zero bytes in the font data.
        ok = save(dir + "/pcf/form" + std::to_string(n++) + ".pcf", std::string(bytes.begin(), bytes.end())) && ok;
    }
    return ok ? 0 : 1;
}
