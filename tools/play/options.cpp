/*
 * Turns the command line into an Options value, or into the message for the first mistake found.
 * parse_options walks the arguments once, storing values as it goes, and then checks the rules
 * that involve several options, so the order of options does not matter to those rules. It neither
 * prints nor exits: the caller has to look at error first, then help, and use the other options
 * only when neither is set.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace play {

const char kUsage[] =
    "usage: ostrel-play [--fps F] [--bus-hz HZ] [--bus i2c|spi] [--spi-hz HZ] [--mode delta|burst|bytes]\n"
    "                   [--loop] [--contrast N] [--invert] [--threshold N] [--quiet] [--config FILE] SOURCE\n";

// Begins with a blank line because the help output prints it straight after kUsage; a usage error
// prints kUsage alone.
const char kDetails[] =
    "\n"
    "Plays frames on the 128 x 128 panel at their own pace, dropping a frame only when the\n"
    "next one is due already. The last frame stays on the panel. Ctrl-C stops.\n"
    "\n"
    "SOURCE is\n"
    "  DIR      a directory of 1.bmp, 2.bmp, ... (128 x 128 one-bit BMP), played up to the\n"
    "           first missing number, shown as 'main ostrelbadapple' shows them\n"
    "  VIDEO    a video file, decoded by ffmpeg, scaled to fit on black, dithered to one bit\n"
    "  -        raw frames on standard input, 2048 bytes each: 128 rows from the top down,\n"
    "           16 bytes a row, most significant bit leftmost, 1 lit\n"
    "           (ffmpeg ... -vf scale=128:128 -pix_fmt monob -f rawvideo -)\n"
    "\n"
    "  --fps F           frames a second, above 0, decimals allowed (default: a video's own\n"
    "                    rate; 30 for a directory or a stream); another rate resamples a video\n"
    "  --bus-hz HZ       I2C clock in Hz (default 400000)\n"
    "  --bus BUS         i2c: the module on I2C (default); spi: strapped for 4-wire SPI\n"
    "  --spi-hz HZ       with --bus spi: the SPI clock in Hz (default 4000000)\n"
    "  --mode MODE       delta: only what changed (default); burst: whole frames, a page a\n"
    "                    transaction; bytes: a transaction a byte, as 'main' sends them\n"
    "  --loop            start again at the end (not with -)\n"
    "  --contrast N      panel contrast, 0 to 255\n"
    "  --invert          lit pixels dark and dark ones lit\n"
    "  --threshold N     for a video: light pixels brighter than N (0 to 255) instead of dithering\n"
    "  --quiet           no status line\n"
    "  --config FILE     the panel's settings, key = value lines (address, offset, rotate...);\n"
    "                    without it the first there is of $OSTREL_CONFIG,\n"
    "                    $XDG_CONFIG_HOME/ostrel/panel.conf (~/.config/ostrel/panel.conf),\n"
    "                    /etc/ostrel/panel.conf; the options above win over the file\n"
    "  -h, --help        this text\n"
    "\n"
    "At the end one line on standard output:\n"
    "  played F frames in S.SS s: X.X fps, D dropped, bus busy B%, N bit-times per frame\n"
    "(on SPI a bit time is a clock, 8 a byte)\n"
    "Exit status: 0 played (or stopped by Ctrl-C), 1 a fault (one line says which), 2 usage or a broken\n"
    "configuration file.\n";

namespace {

// Reads an unsigned decimal number made of digits alone, so signs, blanks and suffixes fail.
// Nineteen digits at most keep the sum from overflowing: 9999999999999999999 still fits 64 bits.
// On failure v may hold a partial number: "12x" leaves 12 in it.
bool whole(std::string_view text, unsigned long long lo, unsigned long long hi, unsigned long long &v)
{
    if (text.empty() || text.size() > 19)
        return false;
    v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
    return v >= lo && v <= hi;
}

} // namespace

Parsed parse_options(int argc, const char *const *argv)
{
    Parsed p;
    Options &o = p.options;
    bool have_source = false, options_end = false;
    // Keeps the first message. Code after a call still runs, so a rejected value may be stored in
    // the options; the error is what makes them void.
    auto fail = [&](const std::string &message) {
        if (p.error.empty())
            p.error = message;
    };
    for (int i = 1; i < argc && p.error.empty(); i++) {
        const std::string a = argv[i];
        // A lone - is a SOURCE, not an option. The empty string is sent here as well, both to get
        // its own message and to keep a[0] from being read as an option letter.
        if (options_end || a == "-" || a.empty() || a[0] != '-') {
            if (a.empty())
                fail("SOURCE is empty: name a directory, a video or -");
            else if (have_source)
                fail("one SOURCE only, not also '" + a + "'");
            o.source = a;
            have_source = true;
            continue;
        }
        if (a == "--") {
            // From here on a leading dash is part of a name: "-- -frames" plays the directory
            // -frames.
            options_end = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            // Returns at once, without the checks below, so help needs no SOURCE and later
            // arguments go unread. A mistake before it wins, because the loop has ended by then.
            o.help = true;
            return p;
        }
        if (a == "--loop" || a == "--invert" || a == "--quiet") {
            (a == "--loop" ? o.loop : a == "--invert" ? o.invert : o.quiet) = true;
            continue;
        }
        // Unknown names are turned away before a value is asked for, so a mistyped last option is
        // not reported as lacking one. A new option with a value must be listed here too, or it
        // never reaches its branch; the final else relies on this list to mean --contrast or
        // --threshold.
        if (a != "--fps" && a != "--bus-hz" && a != "--bus" && a != "--spi-hz" && a != "--mode" && a != "--contrast" &&
            a != "--threshold" && a != "--config") {
            fail("unknown option '" + a + "'");
            break;
        }
        if (i + 1 >= argc) {
            fail(a + " needs a value");
            break;
        }
        // Takes the next argument whatever it looks like: in "--bus-hz --loop" the text --loop is
        // the value, and whole() rejects it.
        const std::string v = argv[++i];
        unsigned long long n = 0;
        if (a == "--fps") {
            if (!video::parse_rate(v, o.fps))
                fail("--fps needs a number of frames a second above 0, not '" + v + "'");
        } else if (a == "--bus-hz" || a == "--spi-hz") {
            // The upper limit makes the cast to 32 bits lossless, and the lower one keeps 0 out,
            // which the --spi-hz check at the end reads as not given.
            if (!whole(v, 1, UINT32_MAX, n))
                fail(a + " needs a whole number of Hz from 1 to 4294967295, not '" + v + "'");
            (a == "--bus-hz" ? o.bus_hz : o.spi_hz) = static_cast<uint32_t>(n);
            // Both clocks share this branch; the "or" keeps the flag when --spi-hz follows
            // --bus-hz.
            o.bus_hz_given = o.bus_hz_given || a == "--bus-hz";
        } else if (a == "--config") {
            if (v.empty())
                fail("--config needs a file name");
            o.config = v;
        } else if (a == "--bus") {
            // Set for either bus, so an explicit "--bus i2c" can be told from no --bus at all.
            o.bus_given = true;
            if (v == "i2c")
                o.bus = Bus::i2c;
            else if (v == "spi")
                o.bus = Bus::spi;
            else
                fail("--bus is i2c or spi, not '" + v + "'");
        } else if (a == "--mode") {
            if (v == "delta")
                o.mode = Mode::delta;
            else if (v == "burst")
                o.mode = Mode::burst;
            else if (v == "bytes")
                o.mode = Mode::bytes;
            else
                fail("--mode is delta, burst or bytes, not '" + v + "'");
        } else {
            // The error message names the option through a, as both share this range.
            if (!whole(v, 0, 255, n))
                fail(a + " needs a whole number from 0 to 255, not '" + v + "'");
            (a == "--contrast" ? o.contrast : o.threshold) = static_cast<int>(n);
        }
    }
    if (p.error.empty() && !have_source)
        fail("no SOURCE given");
    if (p.error.empty() && o.loop && o.source == "-")
        fail("--loop cannot go with - (standard input cannot start again)");
    // Checked after the loop so that "--spi-hz 1000000 --bus spi" is accepted in this order too,
    // and so that the last --bus given decides.
    if (p.error.empty() && o.spi_hz != 0 && o.bus != Bus::spi)
        fail("--spi-hz is the SPI clock: it goes with --bus spi");
    return p;
}

} // namespace play
