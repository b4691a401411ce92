/*
 * Picks the font and lays text out in it as a panel image. Font::open() must succeed first; the
 * pointer from get() then goes to text_image(), and for a font file it is good only while the Font
 * lives.
 */
#include "text_image.h"

#include <algorithm>

namespace show {

std::string Font::open(const Options &o)
{
    if (o.font.empty()) {
        // opened_ stays null for a built-in font: only a font from a file is the destructor's to
        // close.
        font_ = ostrel_font_builtin(o.builtin_height);
        return "";
    }
    char err[512] = "";
    opened_ = ostrel_font_open(o.font.c_str(), o.size, err, sizeof err);
    if (opened_ == nullptr)
        return o.font + ": " + err;
    font_ = opened_;
    return "";
}

Image text_image(const std::string &text, const ostrel_font *font, Align align, VAlign valign)
{
    Image image{};
    ostrel_canvas c;
    ostrel_canvas_init(&c, image.data(), 128, 128, 16);
    std::string t = text;
    // c_str() text ends at its first NUL, so without this anything after one would be lost.
    t.erase(std::remove(t.begin(), t.end(), '\0'), t.end());
    const int flags = (align == Align::center  ? OSTREL_ALIGN_CENTER
                       : align == Align::right ? OSTREL_ALIGN_RIGHT
                                               : OSTREL_ALIGN_LEFT) |
                      (valign == VAlign::middle   ? OSTREL_VALIGN_MIDDLE
                       : valign == VAlign::bottom ? OSTREL_VALIGN_BOTTOM
                                                  : OSTREL_VALIGN_TOP) |
                      OSTREL_ELLIPSIS;
    ostrel_text_box(&c, 0, 0, 128, 128, t.c_str(), font, OSTREL_LIT, flags);
    return image;
}

} // namespace show
