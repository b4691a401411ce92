// Text for the panel: the font ostrel-show is asked for, and text wrapped
// into the whole panel in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "options.h"
#include "ostrel/text.h"

namespace show {

using Image = std::array<uint8_t, 2048>;

// The font of --font and --size: a file, or a built-in one.
class Font {
public:
    Font() = default;
    ~Font() { ostrel_font_close(opened_); }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    // "" when opened, else why not (the file named).
    std::string open(const Options &o);
    const ostrel_font *get() const { return font_; }

private:
    ostrel_font *opened_ = nullptr;
    const ostrel_font *font_ = nullptr;
};

// The text wrapped to 128 x 128 and aligned; a text longer than the panel
// holds ends in an ellipsis. NUL bytes are dropped.
Image text_image(const std::string &text, const ostrel_font *font, Align align, VAlign valign);

} // namespace show
