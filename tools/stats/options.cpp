/*
 * Turns the command line of ostrel-stats into Options and holds the texts for usage errors and
 * --help. parse_options loops over the arguments that Args::next_own leaves to the tool, converts
 * each value with a strict parser and keeps the first error. The result comes back in Parsed,
 * whose options count only while its error is empty. An option of the tool's own given twice takes
 * its last value.
 */
#include "options.h"

#include <cmath>
#include <cstdlib>

namespace stats {

const char kUsage[] =
    "usage: ostrel-stats [--config FILE] [--bus i2c|spi] [--address 0x3C|0x3D] [--bus-hz HZ] [--spi-hz HZ]\n"
    "                    [--contrast N] [--invert] [--rotate 0|90|180|270] [--interval S]\n"
    "                    [--shift-minutes M] [--dim HH:MM-HH:MM] [--blank HH:MM-HH:MM]\n"
    "                    [--root DIR] [--now HH:MM[:SS]]\n";

namespace {

const char kIntro[] =
    "\n"
    "Shows a status page on the 128 x 128 panel and keeps it up to date: host name,\n"
    "the addresses of the interfaces that are up, load and CPU use, CPU temperature,\n"
    "memory and disk use, uptime and the time of day. SIGTERM or Ctrl-C ends it: the\n"
    "display goes off (unless keep_on_exit = 1 in panel.conf).\n"
    "\n";

// The first line names no option: it carries on from the end of kPanelHelp, so help_text must join
// the two directly.
const char kOwn[] =
    "                    (default 128 here)\n"
    "  --interval S      seconds between refreshes, above 0, decimals allowed (default 2)\n"
    "  --shift-minutes M every M minutes the page moves by a pixel, in a cycle of four\n"
    "                    places, so that no pixel stays lit for good (default 5; 0: never)\n"
    "  --dim HH:MM-HH:MM the contrast at a quarter between these times (23:00-07:00\n"
    "                    runs past midnight)\n"
    "  --blank HH:MM-HH:MM  the display off between these times\n"
    "  --root DIR        read DIR/proc and DIR/sys instead of /proc and /sys, and show\n"
    "                    the disk use of DIR\n"
    "  --now HH:MM[:SS]  the time of day at start (the board's clock carries it on)\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 stopped by SIGTERM or Ctrl-C, 1 a fault (one line says which),\n"
    "2 usage or a broken config file.\n";

// Seconds above 0 with up to six decimals, at most a day.
std::optional<uint64_t> seconds_us(const std::string &text)
{
    // Sixteen characters at most keep whole far below the 64-bit limit, so the loop needs no
    // overflow check.
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    uint64_t whole = 0, frac = 0;
    // -1 until a point is seen, then the count of digits after it.
    int decimals = -1;
    for (char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // A second point ends here too, and a seventh decimal is refused, not rounded.
        if (c < '0' || c > '9' || decimals >= 6)
            return std::nullopt;
        if (decimals < 0) {
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
        } else {
            frac = frac * 10 + static_cast<uint64_t>(c - '0');
            decimals++;
        }
    }
    if (text.front() == '.' || text.back() == '.' || whole > 86400)
        return std::nullopt;
    // Scales the decimals to millionths: "2.5" has frac 5 and one decimal, so five rounds make
    // 500000 and the result is 2500000.
    for (int d = decimals < 0 ? 0 : decimals; d < 6; d++)
        frac *= 10;
    const uint64_t us = whole * 1000000 + frac;
    // 86400.5 passes the check on whole above and is stopped here, as is 0.0.
    if (us == 0 || us > 86400ull * 1000000)
        return std::nullopt;
    return us;
}

} // namespace

std::string help_text()
{
    return std::string(kUsage) + kIntro + tool::kPanelHelp + kOwn;
}

Parsed parse_options(int argc, const char *const *argv)
{
    Parsed p;
    Options &o = p.options;
    tool::Args args(argc, argv);
    while (args.next_own(o.panel, o.help)) {
        const std::string n = args.name();
        if (n != "--interval" && n != "--shift-minutes" && n != "--dim" && n != "--blank" && n != "--root" &&
            n != "--now") {
            args.fail_unknown();
            break;
        }
        const auto v = args.value();
        // value() has already recorded the error.
        if (!v)
            break;
        // Only records the error; the loop ends when next_own then returns false.
        const auto bad = [&](const std::string &wanted) { args.fail(n + " needs " + wanted + ", not '" + *v + "'"); };
        if (n == "--interval") {
            if (const auto us = seconds_us(*v))
                o.interval_us = *us;
            else
                bad("seconds above 0, up to 86400");
        } else if (n == "--shift-minutes") {
            if (const auto m = tool::whole_number(*v, 0, 1440))
                o.shift_minutes = static_cast<int>(*m);
            else
                bad("a whole number of minutes from 0 to 1440");
        } else if (n == "--dim" || n == "--blank") {
            const auto w = parse_window(*v);
            if (!w)
                bad("a window HH:MM-HH:MM whose ends differ");
            (n == "--dim" ? o.dim : o.blank) = w;
        } else if (n == "--root") {
            if (v->empty())
                bad("a directory");
            o.root = *v;
            // "/srv/" becomes "/srv", while "/" and "//" end up empty, which is how the readers
            // tell the machine itself from another tree.
            while (o.root.size() > 1 && o.root.back() == '/')
                o.root.pop_back();
            if (o.root == "/")
                o.root.clear();
        } else {
            o.now = parse_time_of_day(*v);
            if (!o.now)
                bad("a time of day HH:MM or HH:MM:SS");
        }
    }
    p.error = args.error();
    return p;
}

} // namespace stats
