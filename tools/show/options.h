// ostrel-show's command line.
#pragma once

#include <optional>
#include <string>

#include "tool_args.h"

namespace show {

enum class Action { none, text, image, lines, clear, pattern };
enum class Align { left, center, right };
enum class VAlign { top, middle, bottom };

struct Options {
    tool::PanelArgs panel;
    Action action = Action::none;
    std::string text;    // --text, with "\n" made a line break
    std::string image;   // --image FILE
    std::string pattern; // border, grid, checker or all-on
    std::string font;    // a file, or "" for the built-in font of builtin_height
    int builtin_height = 12;
    int size = 12;       // pixels, for a TrueType/OpenType font
    Align align = Align::left;
    VAlign valign = VAlign::top;
    std::optional<bool> power; // --on / --off
    bool clear_on_exit = false;
    bool help = false;
};

struct Parsed {
    Options options;
    std::string error; // not empty: a usage error, in one line
};

Parsed parse_options(int argc, const char *const *argv);

// "\n" as the two characters to a line break, "\\" to one backslash.
std::string unescape(const std::string &text);

// The synopsis and what --help shows.
extern const char kUsage[];
std::string help_text();

} // namespace show
