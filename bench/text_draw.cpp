// Instructions the canvas and text cost, counted by callgrind (build Release
// for the figures):
//   build/bench/bench_text_draw
//       runs itself under valgrind and prints one line per stage
// A line of 20 characters of glyphs already cached, in the built-in 8 px
// font, an X 6x13 PCF and DejaVu Sans Mono at 10 px (Debian's xfonts-base
// and fonts-dejavu-core); a paragraph wrapped with an ellipsis; a few shapes
// on the panel's 128 x 128 canvas.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "callgrind_stages.h"
#include "ostrel/text.h"

namespace {

const char *const kLine = "Temperature: 21.5 C."; // 20 characters
const char *const kParagraph =
    "The quick brown fox jumps over the lazy dog, and then it runs all the way home through the fields.";

uint8_t image[2048];
ostrel_canvas canvas;
const ostrel_font *builtin8, *x6x13, *dejavu10;

void clear()
{
    ostrel_canvas_init(&canvas, image, 128, 128, 16);
    ostrel_canvas_clear(&canvas, OSTREL_DARK);
}

const bench::Stage kStages[] = {
    {"text_draw, 20 characters, built-in 8 px", clear,
     [] { ostrel_text_draw(&canvas, 0, 0, kLine, builtin8, OSTREL_LIT); }},
    {"text_draw, 20 characters, X 6x13 PCF", clear, [] { ostrel_text_draw(&canvas, 0, 0, kLine, x6x13, OSTREL_LIT); }},
    {"text_draw, 20 characters, DejaVu Sans Mono 10 px", clear,
     [] { ostrel_text_draw(&canvas, 0, 0, kLine, dejavu10, OSTREL_LIT); }},
    {"text_width, 20 characters, X 6x13 PCF", clear, [] { ostrel_text_width(kLine, x6x13); }},
    {"text_box, 98 characters in 128 x 40, ellipsis", clear,
     [] { ostrel_text_box(&canvas, 0, 0, 128, 40, kParagraph, x6x13, OSTREL_LIT, OSTREL_ELLIPSIS); }},
    {"clear 128 x 128", clear, [] { ostrel_canvas_clear(&canvas, OSTREL_LIT); }},
    {"line corner to corner", clear, [] { ostrel_canvas_line(&canvas, 0, 0, 127, 127, OSTREL_LIT); }},
    {"circle r 60", clear, [] { ostrel_canvas_circle(&canvas, 64, 64, 60, OSTREL_LIT); }},
    {"disc r 60", clear, [] { ostrel_canvas_disc(&canvas, 64, 64, 60, OSTREL_LIT); }},
};

bool open_fonts()
{
    char err[512];
    builtin8 = ostrel_font_builtin(8);
    x6x13 = ostrel_font_open("/usr/share/fonts/X11/misc/6x13.pcf.gz", 0, err, sizeof err);
    if (x6x13 != nullptr)
        dejavu10 = ostrel_font_open("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 10, err, sizeof err);
    if (x6x13 == nullptr || dejavu10 == nullptr) {
        std::fprintf(stderr, "bench_text_draw: %s (apt-get install xfonts-base fonts-dejavu-core)\n", err);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s\nprints the instructions text and shapes on a canvas cost, counted by callgrind\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    if (!RUNNING_ON_VALGRIND)
        return bench::run_under_callgrind("bench_text_draw", std::size(kStages));
    if (!open_fonts())
        return 1;
    bench::count_each(kStages, std::size(kStages));
    return 0;
}
