/*
 * Draws the test patterns into a zeroed panel image through a canvas laid over its bytes, so the
 * drawing functions only ever set lit pixels. named() turns a command-line word into a Pattern,
 * and draw() picks the function for it. Coordinates run from 0 to 127 from the top left.
 */
#include "patterns.h"

#include "ostrel/canvas.h"
#include "ostrel/text.h"

namespace patterns {

std::optional<Pattern> named(std::string_view name)
{
    if (name == "border")
        return Pattern::border;
    if (name == "grid")
        return Pattern::grid;
    if (name == "checker")
        return Pattern::checker;
    return std::nullopt;
}

namespace {

void border(ostrel_canvas &c)
{
    ostrel_canvas_rect(&c, 0, 0, 128, 128, OSTREL_LIT);
    // The corners' digits, three pixels in from the frame: a mirrored module
    // shows them mirrored, a turned one in another order.
    const ostrel_font *f = ostrel_font_builtin(16);
    const int w = ostrel_text_width("1", f), top = 3, bottom = 125 - ostrel_font_height(f);
    // Column 4 leaves columns 1 to 3 dark beside the frame; 124 - w ends the right-hand digits at
    // column 123, leaving 124 to 126 dark.
    ostrel_text_draw(&c, 4, top, "1", f, OSTREL_LIT);
    ostrel_text_draw(&c, 124 - w, top, "2", f, OSTREL_LIT);
    ostrel_text_draw(&c, 124 - w, bottom, "3", f, OSTREL_LIT);
    ostrel_text_draw(&c, 4, bottom, "4", f, OSTREL_LIT);
    // An arrow up the middle, three pixels wide, its head a triangle.
    ostrel_canvas_fill_rect(&c, 62, 44, 3, 34, OSTREL_LIT);
    // Row 0 is one pixel at column 63; row 11 covers columns 52 to 74 at y 43, right above the
    // shaft, whose columns 62 to 64 share that centre.
    for (int row = 0; row < 12; row++)
        ostrel_canvas_hline(&c, 63 - row, 32 + row, 2 * row + 1, OSTREL_LIT);
    const int tw = ostrel_text_width("TOP", f);
    ostrel_text_draw(&c, (128 - tw) / 2, 82, "TOP", f, OSTREL_LIT);
}

void grid(ostrel_canvas &c)
{
    for (int at = 0; at < 128; at += 16) {
        ostrel_canvas_vline(&c, at, 0, 128, OSTREL_LIT);
        ostrel_canvas_hline(&c, 0, at, 128, OSTREL_LIT);
    }
    // The loop's last lines are at 112, so the far edges at 127 are drawn separately.
    ostrel_canvas_vline(&c, 127, 0, 128, OSTREL_LIT);
    ostrel_canvas_hline(&c, 0, 127, 128, OSTREL_LIT);
}

void checker(ostrel_canvas &c)
{
    // Every second row of squares starts 8 pixels in: at y 8 the lit ones begin at x 8, 24, 40 and
    // so on.
    for (int y = 0; y < 128; y += 8)
        for (int x = (y / 8 % 2) * 8; x < 128; x += 16)
            ostrel_canvas_fill_rect(&c, x, y, 8, 8, OSTREL_LIT);
}

} // namespace

Image draw(Pattern pattern)
{
    Image image{};
    ostrel_canvas c;
    ostrel_canvas_init(&c, image.data(), 128, 128, 16);
    switch (pattern) {
    case Pattern::border:
        border(c);
        break;
    case Pattern::grid:
        grid(c);
        break;
    case Pattern::checker:
        checker(c);
        break;
    }
    return image;
}

} // namespace patterns
