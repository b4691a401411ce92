// ostrel-doctor: finds out why the panel stays dark. Every check that
// applies, in order, one line each (ok, warn, FAIL) with what to do; then a
// test transaction, and a test pattern left lit when asked.
#include <cstdio>
#include <string>

#include "checks.h"
#include "ostrel/canvas.h"
#include "ostrel/panel.h"
#include "ostrel/text.h"
#include "patterns.h"
#include "tool_args.h"
#include "tool_panel.h"

namespace {

// Reads the options, has run_checks report on the machine and the panel, then tries the panel for
// real by opening it afresh and sending a full frame. The settings travel in the Found that
// run_checks returns, and the results go to one Report, whose failed state becomes the exit
// status. The order matters: the board that run_checks started is released before the panel is
// opened, and a pattern is shown on that same open panel only after the border frame went through.
// A usage error ends the program before the checks run.
const char kUsage[] = "usage: ostrel-doctor [--config FILE] [--bus i2c|spi] [--scan] [--pattern NAME] [--help]\n";

const char kHelp[] =
    "Finds out why the panel stays dark: checks the machine, the bus, permissions,\n"
    "kernel drivers, the panel's address, the bus clock and a test transaction,\n"
    "one line each (ok, warn, FAIL), with a 'fix:' line saying what to do.\n"
    "Status 0 when no check failed, 1 when one did, 2 for a usage error.\n"
    "\n"
    "  --config FILE     panel settings (key = value lines); without it the first that\n"
    "                    exists of $OSTREL_CONFIG, $XDG_CONFIG_HOME/ostrel/panel.conf\n"
    "                    (~/.config/ostrel/panel.conf) and /etc/ostrel/panel.conf\n"
    "  --bus BUS         i2c or spi: the bus the module is strapped for (default: as\n"
    "                    configured, else i2c)\n"
    "  --scan            also list every I2C address 0x08 to 0x77 that answers, as\n"
    "                    i2cdetect does (address-only writes, never a read)\n"
    "  --pattern NAME    then show a test pattern and leave it lit: border, grid,\n"
    "                    checker, all-on (every pixel, by the controller itself) or\n"
    "                    contrast (steps from 0 to 255, one a second)\n"
    "  -h, --help        this text\n";

// main checks --pattern against this list. A name added here that patterns::named does not draw
// needs its own case in show_pattern, or it ends up in the contrast steps; kHelp and the --pattern
// error text repeat the names too.
const char *const kPatterns[] = {"border", "grid", "checker", "all-on", "contrast"};

bool known_pattern(const std::string &name)
{
    for (const char *p : kPatterns)
        if (name == p)
            return true;
    return false;
}

int usage_error(const std::string &why)
{
    fprintf(stderr, "ostrel-doctor: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// What a person sees on the border pattern, and the key that mends it.
void explain_border()
{
    printf("What the border pattern shows, and what mends it (keys of panel.conf):\n"
           "  a frame with 1 to 4 clockwise from the top left, an arrow up, TOP: all is well\n"
           "  the frame cut at one edge and its line wrapped to the other: the glass is wired\n"
           "    to another COM line; set offset = N, N the rows it is shifted by (offset)\n"
           "  the digits mirrored left to right: set flip_x = 1, or back to 0 (flip_x)\n"
           "  the digits mirrored top to bottom: set flip_y = 1, or back to 0 (flip_y)\n"
           "  1 not at the top left, the arrow not up: set rotate = 90, 180 or 270 (rotate)\n"
           "  faint: raise contrast, up to contrast = 255 (contrast)\n"
           "  dark: run ostrel-doctor --pattern all-on; lit then, the picture is the fault\n");
}

using Image = patterns::Image;

Image number_image(int value)
{
    Image image{};
    ostrel_canvas c;
    ostrel_canvas_init(&c, image.data(), 128, 128, 16);
    ostrel_canvas_rect(&c, 0, 0, 128, 128, OSTREL_LIT);
    const ostrel_font *f = ostrel_font_builtin(16);
    const std::string text = std::to_string(value);
    ostrel_text_draw(&c, (128 - ostrel_text_width(text.c_str(), f)) / 2, (128 - ostrel_font_height(f)) / 2,
                     text.c_str(), f, OSTREL_LIT);
    return image;
}

// The pattern on the open panel; "" or why it could not be shown.
std::string show_pattern(ostrel_panel *panel, const std::string &name)
{
    // The names patterns::named knows are single frames and are finished here. What is left is
    // all-on and contrast; main lets no name through that is not in kPatterns, so the contrast
    // part needs no test of its own.
    if (const auto p = patterns::named(name)) {
        const Image image = patterns::draw(*p);
        if (ostrel_panel_show(panel, image.data()) != 0)
            return ostrel_panel_error(panel);
        if (name == "border")
            explain_border();
        return "";
    }
    if (name == "all-on")
        return ostrel_panel_set_entire_on(panel, 1) != 0 ? ostrel_panel_error(panel) : "";
    // contrast: nine steps, the value on the glass and on standard output.
    for (int step = 0; step <= 8 && !ostrel_panel_stop_requested(); step++) {
        // The steps are 32 apart: 0, 32, 64 and so on to 224 at step 7. Step 8 would give 256,
        // which the cast to uint8_t below would turn into 0, so it is set to 255.
        const int value = step == 8 ? 255 : step * 32;
        const Image image = number_image(value);
        // The frame goes first, and the || skips the contrast when the frame was refused, so the
        // error text belongs to the call that failed.
        if (ostrel_panel_show(panel, image.data()) != 0 ||
            ostrel_panel_set_contrast(panel, static_cast<uint8_t>(value)) != 0)
            return ostrel_panel_error(panel);
        printf("contrast %d\n", value);
        fflush(stdout);
        // No wait after the last step. A stop request is looked at before each step; it ends the
        // loop early and still returns the empty string, not an error.
        if (step < 8)
            ostrel_panel_delay_us(panel, 1000000);
    }
    return "";
}

// Check 7: the init sequence and a full frame (the border pattern), then the
// pattern asked for. The panel is left lit.
void test_transaction(doctor::Found &f, const std::string &pattern, doctor::Report &report)
{
    const bool spi = f.config.bus == OSTREL_PANEL_BUS_SPI;
    // I2C needs an acknowledged address. Over SPI there is none to ask for, so an opened bus
    // device is enough to go on.
    if (!f.bus_usable || (!spi && !f.panel_answers)) {
        report.warn("test transaction: not run: the panel cannot be reached" +
                    std::string(pattern.empty() ? "" : "; no pattern shown"));
        return;
    }
    // The checks' board goes first: the panel takes it afresh.
    doctor::release_board();
    // A copy, so that keep_on_exit is set for this opening of the panel alone and the caller's
    // settings stay as found.
    ostrel_panel_config c = f.config;
    c.keep_on_exit = 1;
    char err[1024] = "";
    ostrel_panel *panel = ostrel_panel_open(&c, err, sizeof err);
    const std::vector<std::string> flaky = {
        "a loose or long wire, or a clock too fast for it: check SDA, SCL and GND, keep the wires short, and "
        "set i2c_hz = 100000 in panel.conf"};
    if (!panel) {
        report.fail(std::string("test transaction: the initialisation failed: ") + err, spi ? std::vector<std::string>{} : flaky);
        return;
    }
    const Image border = patterns::draw(patterns::Pattern::border);
    const uint64_t start = ostrel_panel_time_us(panel);
    const int failed = ostrel_panel_show_full(panel, border.data());
    const uint64_t took = ostrel_panel_time_us(panel) - start;
    const uint64_t bits = ostrel_panel_bit_times(panel);
    const uint32_t hz = ostrel_panel_bus_hz(panel);
    char figures[160];
    // hz is the divisor for the bus time, so 0 has to take the other branch. With 40000 bit times
    // at 400000 Hz the result is 40000 * 1000 / 400000 = 100.0 ms; took is in microseconds, hence
    // its division by 1000.
    if (hz != 0)
        snprintf(figures, sizeof figures, "%llu bit times, %.1f ms on the bus at %u Hz; the frame took %.1f ms",
                 static_cast<unsigned long long>(bits), static_cast<double>(bits) * 1000.0 / hz, hz,
                 static_cast<double>(took) / 1000.0);
    else
        snprintf(figures, sizeof figures, "%llu bit times; the frame took %.1f ms",
                 static_cast<unsigned long long>(bits), static_cast<double>(took) / 1000.0);
    if (failed) {
        report.fail(std::string("test transaction: the frame was refused: ") + ostrel_panel_error(panel), flaky);
    } else if (spi) {
        report.warn(std::string("test transaction: over SPI nothing can be read back: the border pattern was sent (") +
                        figures + ")",
                    {"look at the panel: a frame with 1 to 4 in its corners should be lit; if it stays dark, run "
                     "ostrel-doctor --bus spi --pattern all-on"});
    } else {
        report.ok(std::string("test transaction: the init sequence and a full frame acknowledged: ") + figures);
    }
    // A refused frame is reported above already, and no pattern is tried after it. show_pattern
    // returns an empty string for success, so a text in why picks the fail line.
    if (!pattern.empty() && !failed) {
        if (std::string why = show_pattern(panel, pattern); !why.empty())
            report.fail("pattern " + pattern + ": " + why);
        else
            report.ok("pattern " + pattern + ": shown, and left lit");
    }
    ostrel_panel_close(panel);
}

} // namespace

int main(int argc, char **argv)
{
    doctor::Options options;
    std::string pattern;
    tool::Args args(argc, argv);
    // A value that args.fail refuses may still be stored below. That does no harm, because the
    // failed() test after the loop returns before options or pattern is used.
    while (!args.failed() && args.next()) {
        const std::string &n = args.name();
        if (n == "-h" || n == "--help") {
            fputs(kUsage, stdout);
            fputs(kHelp, stdout);
            return 0;
        }
        if (n == "--scan") {
            if (args.has_inline_value())
                args.fail("--scan takes no value");
            options.scan = true;
        } else if (n == "--config" || n == "--bus" || n == "--pattern") {
            const auto v = args.value();
            if (!v)
                break;
            if (n == "--config") {
                if (v->empty())
                    args.fail("--config needs a file");
                options.config = *v;
            } else if (n == "--bus") {
                if (*v != "i2c" && *v != "spi")
                    args.fail("--bus needs i2c or spi, not '" + *v + "'");
                options.bus = *v;
            } else {
                if (!known_pattern(*v))
                    args.fail("--pattern needs border, grid, checker, all-on or contrast, not '" + *v + "'");
                pattern = *v;
            }
        } else {
            args.fail_unknown();
        }
    }
    if (args.failed())
        return usage_error(args.error());

    tool::catch_stops();
    doctor::Report report(stdout);
    doctor::Found found = doctor::run_checks(options, report);
    if (found.board_started)
        test_transaction(found, pattern, report);
    // test_transaction releases the board only when it goes on to open the panel; this call covers
    // its early return and the case where it was not run.
    doctor::release_board();
    fflush(stdout);
    return report.failed() ? 1 : 0;
}
