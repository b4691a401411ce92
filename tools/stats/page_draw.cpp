#include "page_draw.h"

#include "ostrel/canvas.h"
#include "ostrel/text.h"

namespace stats {

namespace {

constexpr int kWidth = 127;

// The first row a font inks below the top of its line box: the built-in
// fonts' boxes are as tall as their Chinese glyphs, their Latin ones sit
// lower, so lines are placed by their ink.
int ink_top(const ostrel_font *font)
{
    static uint8_t scratch[64 * 16];
    ostrel_canvas c;
    ostrel_canvas_init(&c, scratch, 128, 64, 16);
    ostrel_canvas_clear(&c, OSTREL_DARK);
    ostrel_text_draw(&c, 0, 0, "M|(_", font, OSTREL_LIT);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (ostrel_canvas_get(&c, x, y))
                return y;
    return 0;
}

struct Face {
    const ostrel_font *font;
    int top; // ink_top
    int pitch;
};

const Face &body()
{
    static const Face face{ostrel_font_builtin(12), ink_top(ostrel_font_builtin(12)), 12};
    return face;
}

const Face &clock_face()
{
    static const Face face{ostrel_font_builtin(16), ink_top(ostrel_font_builtin(16)), 16};
    return face;
}

// One line whose ink starts at row y, cut with "..." where it is too long.
void line(ostrel_canvas &c, const Face &f, int x, int y, int w, const std::string &text, int align)
{
    ostrel_text_box(&c, x, y - f.top, w, ostrel_font_height(f.font), text.c_str(), f.font, OSTREL_LIT,
                    align | OSTREL_ELLIPSIS);
}

} // namespace

Image draw_page(const PageText &t, Shift shift)
{
    Image image{};
    ostrel_canvas c;
    ostrel_canvas_init(&c, image.data(), 128, 128, 16);
    const Face &b = body();
    int y = shift.dy;
    const auto put = [&](const std::string &text) {
        line(c, b, shift.dx, y, kWidth, text, OSTREL_ALIGN_LEFT);
        y += b.pitch;
    };
    put(t.host);
    for (const std::string &a : t.addresses)
        put(a);
    for (const std::string *s : {&t.load_cpu, &t.temp, &t.memory, &t.disk, &t.uptime})
        put(*s);
    // The time at the foot, centred: its ink ends at the page's last row.
    const Face &k = clock_face();
    line(c, k, shift.dx, shift.dy + kWidth - k.pitch + 2, kWidth, t.time, OSTREL_ALIGN_CENTER);
    return image;
}

} // namespace stats
