// text-demo: the canvas and text on the panel. Three pages, each four
// seconds, round and round until Ctrl-C: lines in two languages, a wrapped
// paragraph cut with an ellipsis, and a large clock; every page carries the
// clock right-aligned in its title bar, ticking each second on the board's
// clock. Fonts: DejaVu Sans (fonts-dejavu-core) with GNU Unifont behind it
// for Chinese (xfonts-unifont), else the built-in fonts.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ostrel/panel.h"
#include "ostrel/text.h"

namespace {

const char *const kUsage =
    "usage: text-demo [--config FILE] [--clock HH:MM:SS]\n"
    "Shows text in two languages, a wrapped paragraph and a clock on the panel, page by page,\n"
    "until Ctrl-C.\n"
    "  --config FILE     the panel's settings (default: $OSTREL_CONFIG, ~/.config/ostrel/panel.conf,\n"
    "                    /etc/ostrel/panel.conf, the first that exists)\n"
    "  --clock HH:MM:SS  the time the clock starts at (default: the local time of day)\n"
    "  --help            this text\n";

// In microseconds, the unit of the panel's clock and delay.
constexpr uint64_t kSecond = 1000000;
constexpr int kSecondsAPage = 4, kPages = 3;

// The first four pointers own opened fonts and are released by close(). The last three are what
// the pages draw with, and point either at those fonts or at built-in ones. After close() they are
// not reset, so nothing may be drawn with them.
struct Fonts {
    ostrel_font *sans = nullptr, *small = nullptr, *big = nullptr, *cjk = nullptr;
    const ostrel_font *text = nullptr, *title = nullptr, *clock = nullptr;

    // The files, or the built-in fonts where one is missing (said once).
    void open()
    {
        char err[512];
        const char *sans_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        const char *mono_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
        sans = ostrel_font_open(sans_path, 11, err, sizeof err);
        // Each font is opened only if the one before it was, so cjk is null when any of the four
        // failed, and err still holds the message of the one that did.
        if (sans != nullptr)
            small = ostrel_font_open(sans_path, 10, err, sizeof err);
        if (small != nullptr)
            big = ostrel_font_open(mono_path, 26, err, sizeof err);
        if (big != nullptr)
            cjk = ostrel_font_open("/usr/share/fonts/X11/misc/unifont.pcf.gz", 0, err, sizeof err);
        if (cjk == nullptr) {
            std::fprintf(stderr, "text-demo: %s; drawing in the built-in fonts\n", err);
            // It is all or nothing: fonts already opened are given back, so that file fonts and
            // built-in ones are not mixed.
            close();
            text = ostrel_font_builtin(12);
            title = ostrel_font_builtin(8);
            clock = ostrel_font_builtin(24);
            return;
        }
        // Only the text font gets the fallback; titles and the clock are drawn without it.
        ostrel_font_fallback(sans, cjk);
        text = sans;
        title = small;
        clock = big;
    }
    void close()
    {
        for (ostrel_font *f : {sans, small, big, cjk})
            ostrel_font_close(f);
        // Nulled so that a second close() cannot release the same font twice.
        sans = small = big = cjk = nullptr;
    }
};

// Wraps at midnight: a start of 86399 shows 23:59:59, and one tick later 86400 % 86400 gives
// 00:00:00. The count must not be negative.
std::string hh_mm_ss(long seconds)
{
    char s[16];
    seconds %= 24 * 3600;
    std::snprintf(s, sizeof s, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return s;
}

// The title bar: the page's name left, the clock right, dark on lit.
void title_bar(ostrel_canvas *c, const Fonts &f, const char *name, const std::string &clock)
{
    // Two rows above the text and one below it. draw() works out the same height for the top of
    // the page, so the two sums must change together.
    const int h = ostrel_font_height(f.title) + 3;
    ostrel_canvas_fill_rect(c, 0, 0, 128, h, OSTREL_LIT);
    ostrel_text_draw(c, 3, 2, name, f.title, OSTREL_DARK);
    // The box ends at column 125, which leaves three columns free on the right, as many as on the
    // left of the name.
    ostrel_text_box(c, 0, 2, 125, h - 2, clock.c_str(), f.title, OSTREL_DARK, OSTREL_ALIGN_RIGHT);
}

void languages(ostrel_canvas *c, const Fonts &f, int top)
{
    const char *const lines[] = {"Hello, world!", "你好，世界！", "Grüße aus Köln", "树莓派 Pi"};
    int y = top + 2;
    for (const char *line : lines) {
        ostrel_text_draw(c, 4, y, line, f.text, OSTREL_LIT);
        y += ostrel_font_height(f.text) + 2;
    }
}

void paragraph(ostrel_canvas *c, const Fonts &f, int top)
{
    const char *const text =
        "A paragraph wraps at its spaces, breaks a word too long for the line, and where the "
        "box ends it ends in an ellipsis, so that nothing is cut in half at the bottom.";
    // Frame and text both end at a fixed row whatever the title's height. With top at 15 the frame
    // starts at 17 and is 109 high, ending at 126; the text starts at 21 and is 101 high, ending
    // at 122, four rows inside.
    ostrel_canvas_round_rect(c, 1, top + 2, 126, 126 - top - 2, 5, OSTREL_LIT);
    ostrel_text_box(c, 6, top + 6, 116, 126 - top - 10, text, f.text, OSTREL_LIT, OSTREL_ELLIPSIS);
}

void big_clock(ostrel_canvas *c, const Fonts &f, int top, const std::string &clock)
{
    const int h = ostrel_font_height(f.clock);
    // Relies on the fixed HH:MM:SS form: "12:34:56" gives "12:34" in large digits and "56 s"
    // below. The large box ends at top + 8 + h, the rule lies two rows lower and the seconds start
    // two rows below that.
    ostrel_text_box(c, 0, top + 8, 124, h, clock.substr(0, 5).c_str(), f.clock, OSTREL_LIT, OSTREL_ALIGN_RIGHT);
    ostrel_text_box(c, 0, top + 12 + h, 124, ostrel_font_height(f.text), (clock.substr(6) + " s").c_str(), f.text,
                    OSTREL_LIT, OSTREL_ALIGN_RIGHT);
    ostrel_canvas_hline(c, 4, top + 10 + h, 120, OSTREL_LIT);
}

// Redraws the whole picture from an empty canvas, so nothing of the last second remains. The page
// must be 0 to 2, as it indexes the names unchecked.
void draw(uint8_t *image, const Fonts &f, int page, const std::string &clock)
{
    ostrel_canvas c;
    // 16 bytes a row hold 128 pixels at one bit each, and 128 such rows fill the 2048 bytes main
    // sets aside.
    ostrel_canvas_init(&c, image, 128, 128, 16);
    ostrel_canvas_clear(&c, OSTREL_DARK);
    const char *const names[kPages] = {"Languages", "Paragraph", "Clock"};
    title_bar(&c, f, names[page], clock);
    const int top = ostrel_font_height(f.title) + 3;
    if (page == 0)
        languages(&c, f, top);
    else if (page == 1)
        paragraph(&c, f, top);
    else
        big_clock(&c, f, top, clock);
}

// The trailing %c catches anything after the seconds: "12:34:56x" converts four items and is
// refused, "12:34" converts two. Single digits pass, so "7:5:9" gives 25509. A refused text leaves
// seconds as it was.
bool parse_clock(const char *s, long &seconds)
{
    int h, m, sec;
    char end;
    if (std::sscanf(s, "%2d:%2d:%2d%c", &h, &m, &sec, &end) != 3 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 ||
        sec > 59)
        return false;
    seconds = h * 3600L + m * 60L + sec;
    return true;
}

// Only asks for the stop; the loop in main sees it and goes on to close the fonts and the panel in
// the ordinary way.
void on_signal(int)
{
    ostrel_panel_request_stop();
}

} // namespace

int main(int argc, char **argv)
{
    const char *config_file = nullptr;
    // Below zero means no --clock was given, since 0 is midnight and a valid start.
    long start = -1;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option that is last on the line has no value, so it falls through to the message
        // below, which tells it from an unknown one.
        if ((a == "--config" || a == "--clock") && i + 1 < argc) {
            const char *v = argv[++i];
            if (a == "--config") {
                config_file = v;
            } else if (!parse_clock(v, start)) {
                std::fprintf(stderr, "text-demo: --clock %s: not a time of day HH:MM:SS\n", v);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "text-demo: %s: %s\n%s", a.c_str(),
                     a == "--config" || a == "--clock" ? "needs a value" : "unknown option", kUsage);
        return 2;
    }
    if (start < 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        start = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    }

    ostrel_panel_config config;
    ostrel_panel_config_defaults(&config);
    char path[4096], err[1024];
    // A file named on the command line wins over the search. When neither gives one, the defaults
    // stand.
    if (config_file == nullptr && ostrel_panel_config_find(path, sizeof path))
        config_file = path;
    if (config_file != nullptr && ostrel_panel_config_load(&config, config_file, err, sizeof err) != 0) {
        std::fprintf(stderr, "text-demo: %s\n", err);
        return 1;
    }
    // As with the other demos, the last picture stays lit at the end.
    config.keep_on_exit = 1;
    // Set before the panel is opened, so that from here on these signals no longer kill the
    // process outright and leave the panel unclosed.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    ostrel_panel *panel = ostrel_panel_open(&config, err, sizeof err);
    if (panel == nullptr) {
        std::fprintf(stderr, "text-demo: %s\n", err);
        return 1;
    }
    Fonts fonts;
    fonts.open();

    // A picture each second, on the board's clock; a page every four.
    static uint8_t image[2048];
    const uint64_t t0 = ostrel_panel_time_us(panel);
    int status = 0;
    for (long tick = 0; !ostrel_panel_stop_requested(); tick++) {
        // Integer division holds each page for four ticks: tick 9 gives 2, the clock, and tick 12
        // gives 3 % 3, the first page again.
        draw(image, fonts, static_cast<int>(tick / kSecondsAPage % kPages), hh_mm_ss(start + tick));
        if (ostrel_panel_show(panel, image) != 0) {
            std::fprintf(stderr, "text-demo: %s\n", ostrel_panel_error(panel));
            // Leaves by way of the clean-up below, so a failed write still closes the fonts and
            // the panel.
            status = 1;
            break;
        }
        // Counted from t0 and not from the last wake-up, so the time spent drawing does not add up
        // to a drift. After a picture that took over a second the wait is skipped and the next
        // follows at once.
        const uint64_t next = t0 + static_cast<uint64_t>(tick + 1) * kSecond;
        // The clock is read again after each delay, so one that returns early is topped up.
        // Testing now < next also keeps the unsigned difference from wrapping to a huge wait.
        for (uint64_t now = ostrel_panel_time_us(panel); now < next && !ostrel_panel_stop_requested();
             now = ostrel_panel_time_us(panel))
            ostrel_panel_delay_us(panel, next - now);
    }
    fonts.close();
    ostrel_panel_close(panel);
    return status;
}
