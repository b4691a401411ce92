/*
 * Turns the command line into Options or an error text, and holds the words of the usage and the
 * help. Args walks the arguments and takes the panel's options itself; the loop here sees the
 * tool's own, checks their values and stores them. A bad value is recorded through args.fail(),
 * which ends the loop at its next step. The value may still be stored after that, so a caller must
 * look at error before it uses options.
 */
#include "options.h"

namespace show {

// A const array at namespace scope is local to its file by default; the extern declaration in
// options.h is what lets main print this one.
const char kUsage[] =
    "usage: ostrel-show [--config FILE] [--bus i2c|spi] [--address 0x3C|0x3D] [--bus-hz HZ] [--spi-hz HZ]\n"
    "                   [--text TEXT | --image FILE | --lines | --clear | --pattern NAME]\n"
    "                   [--font PATH|builtin:H] [--size PX] [--align left|center|right]\n"
    "                   [--valign top|middle|bottom] [--invert] [--rotate 0|90|180|270]\n"
    "                   [--contrast N] [--off|--on] [--clear-on-exit]\n";

namespace {

const char kIntro[] =
    "\n"
    "Shows text, a picture or a test pattern on the 128 x 128 panel and leaves it lit.\n"
    "\n"
    "  --text TEXT       UTF-8 text wrapped to the panel; \\n (the two characters) breaks\n"
    "                    a line, \\\\ is a backslash\n"
    "  --image FILE      a PNG, JPEG, GIF (its first frame) or BMP picture, scaled to fit\n"
    "                    with its aspect kept and dithered to one bit\n"
    "  --lines           each line of standard input as it comes, until its end\n"
    "                    (while sleep 1; do date +%T; done | ostrel-show --lines)\n"
    "  --clear           a dark panel\n"
    "  --pattern NAME    border, grid, checker or all-on (every pixel lit by the controller)\n"
    "  --font FONT       a BDF, PCF or TrueType/OpenType file, or builtin:H for the built-in\n"
    "                    font of height 8, 12 (default), 16, 20 or 24\n"
    "  --size PX         the pixel size of a TrueType/OpenType font (default 12)\n"
    "  --align A         left (default), center or right\n"
    "  --valign V        top (default), middle or bottom\n"
    "  --off, --on       the display off or on; what it shows is kept\n"
    "  --clear-on-exit   a dark panel when the program ends (a stop of --lines included)\n"
    "  -h, --help        this text\n"
    "\n"
    "Panel options, over the config file:\n";

const char kEnd[] =
    "\n"
    "With only --contrast or --invert the panel keeps its picture and takes the\n"
    "setting. Exit status: 0 shown (or --lines stopped by SIGTERM or Ctrl-C), 1 a fault\n"
    "(one line says which), 2 usage or a broken config file.\n";

} // namespace

std::string help_text()
{
    // The order matters: kIntro ends with the heading that the panel options of kPanelHelp stand
    // under.
    return std::string(kUsage) + kIntro + tool::kPanelHelp + kEnd;
}

std::string unescape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // A backslash before any other character, or at the very end, stays as it is. Stepping
        // over the second character keeps it from being read again: two backslashes and an n give
        // one backslash and an n, not a line break.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

Parsed parse_options(int argc, const char *const *argv)
{
    Parsed p;
    Options &o = p.options;
    tool::Args args(argc, argv);
    // The same action twice is allowed and the later value wins, so --text a --text b shows b; two
    // different actions are an error.
    const auto act = [&](Action a) {
        if (o.action != Action::none && o.action != a)
            args.fail("one of --text, --image, --lines, --clear and --pattern at a time");
        o.action = a;
    };
    while (args.next_own(o.panel, o.help)) {
        const std::string n = args.name();
        if (n == "--lines" || n == "--clear" || n == "--off" || n == "--on" || n == "--clear-on-exit") {
            if (args.has_inline_value()) {
                args.fail(n + " takes no value");
            } else if (n == "--lines" || n == "--clear") {
                act(n == "--lines" ? Action::lines : Action::clear);
            } else if (n == "--clear-on-exit") {
                o.clear_on_exit = true;
            } else {
                const bool on = n == "--on";
                if (o.power && *o.power != on)
                    args.fail("--off and --on cannot go together");
                o.power = on;
            }
            continue;
        }
        // The name is checked before value() is called, so an unknown option is reported as
        // unknown rather than as lacking a value.
        if (n != "--text" && n != "--image" && n != "--pattern" && n != "--font" && n != "--size" && n != "--align" &&
            n != "--valign") {
            args.fail_unknown("text goes with --text");
            break;
        }
        const auto v = args.value();
        if (!v)
            break;
        const auto bad = [&](const std::string &wanted) { args.fail(n + " needs " + wanted + ", not '" + *v + "'"); };
        if (n == "--text") {
            act(Action::text);
            o.text = unescape(*v);
        } else if (n == "--image") {
            act(Action::image);
            if (v->empty())
                bad("a file");
            o.image = *v;
        } else if (n == "--pattern") {
            act(Action::pattern);
            // all-on passes here though patterns::named() returns nothing for it: main takes that
            // as the sign to let the controller light the pixels. A new drawn pattern needs its
            // name both here and in named().
            if (*v != "border" && *v != "grid" && *v != "checker" && *v != "all-on")
                bad("border, grid, checker or all-on");
            o.pattern = *v;
        } else if (n == "--font") {
            if (v->rfind("builtin:", 0) == 0) {
                // The height is held to the listed ones before std::stoi, which would throw on a
                // word. Font::open() looks at font first, so font is cleared to let builtin:H
                // override a file given earlier.
                const std::string h = v->substr(8);
                if (h != "8" && h != "12" && h != "16" && h != "20" && h != "24")
                    bad("builtin:8, 12, 16, 20 or 24, or a font file");
                else
                    o.builtin_height = std::stoi(h);
                o.font.clear();
            } else if (v->empty()) {
                bad("a font file or builtin:H");
            } else {
                o.font = *v;
            }
        } else if (n == "--size") {
            if (const auto px = tool::whole_number(*v, 1, 256))
                o.size = static_cast<int>(*px);
            else
                bad("a whole number of pixels from 1 to 256");
        } else if (n == "--align") {
            if (*v == "left" || *v == "center" || *v == "right")
                o.align = *v == "left" ? Align::left : *v == "center" ? Align::center : Align::right;
            else
                bad("left, center or right");
        } else {
            if (*v == "top" || *v == "middle" || *v == "bottom")
                o.valign = *v == "top" ? VAlign::top : *v == "middle" ? VAlign::middle : VAlign::bottom;
            else
                bad("top, middle or bottom");
        }
    }
    // Help leaves before the checks below, so --help alone is not refused for having nothing to
    // do.
    if (o.help)
        return p;
    // Contrast and invert count as work on their own; a bus, an address, a rotation or a config
    // file given alone does not.
    if (!args.failed() && o.action == Action::none && !o.power && !o.panel.has("contrast") &&
        !o.panel.has("invert"))
        args.fail("nothing to do: give --text, --image, --lines, --clear, --pattern, --off, --on or --contrast");
    // Power and contrast are not something to show: --off with --clear-on-exit and no action is
    // refused.
    if (!args.failed() && o.clear_on_exit && o.action == Action::none)
        args.fail("--clear-on-exit goes with something to show");
    p.error = args.error();
    return p;
}

} // namespace show
