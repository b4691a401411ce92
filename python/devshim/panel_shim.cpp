// TEMPORARY stand-in for the panel API (see ostrel/panel.h here): one panel,
// over the Part's driver, rotate 0 only. Goes when the real API is merged.
#include "ostrel/panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"

// The state behind the opaque handle: a copy of the settings taken at open, which close reads for
// keep_on_exit, and the text of the latest failed call. A later success does not clear that text,
// so it means something only right after a call returned 1.
struct ostrel_panel {
    ostrel_panel_config config;
    std::string error;
};

namespace {
// Base 0 lets strtol take decimal, 0x hex and leading-zero octal, so "0x3C" gives 60 and "010"
// gives 8. Empty text, trailing characters and values outside lo to hi are refused, and out is
// then left as it was.
bool number(const char *v, long lo, long hi, int &out)
{
    char *end = nullptr;
    long n = strtol(v, &end, 0);
    if (!*v || *end || n < lo || n > hi)
        return false;
    out = static_cast<int>(n);
    return true;
}
// The panel shows image pixel (x, y) at glass (x, y): the Part's driver at
// its power-on mapping shows memory turned half round.
void turn(const uint8_t *in, uint8_t *out)
{
    // Reversing the byte order and the bits in each byte together turns the image by 180 degrees:
    // 0x01 in in[2047] becomes 0x80 in out[0]. The two buffers must not overlap, since the later
    // half reads bytes that would already be overwritten.
    for (int i = 0; i < 2048; i++) {
        uint8_t b = in[2047 - i], r = 0;
        for (int k = 0; k < 8; k++)
            r |= ((b >> k) & 1) << (7 - k);
        out[i] = r;
    }
}
// Returns 1 so that callers can record the message and report failure in one expression.
int fail(ostrel_panel *p, const char *what)
{
    p->error = what;
    return 1;
}
} // namespace

void ostrel_panel_config_defaults(ostrel_panel_config *c) { *c = {}; }

int ostrel_panel_config_set(ostrel_panel_config *c, const char *key, const char *value)
{
    int n = 0;
    std::string k = key;
    if (k == "bus") {
        if (!strcmp(value, "i2c") || !strcmp(value, "spi")) {
            c->bus = !strcmp(value, "spi");
            return 0;
        }
        return 1;
    }
    if (k == "contrast")
        return number(value, 0, 255, c->contrast) ? 0 : 1;
    if (k == "invert")
        return number(value, 0, 1, c->invert) ? 0 : 1;
    if (k == "keep_on_exit")
        return number(value, 0, 1, c->keep_on_exit) ? 0 : 1;
    // Range-checked only: n is dropped, and the config keeps no address.
    if (k == "address")
        return number(value, 0x3C, 0x3D, n) ? 0 : 1;
    // Passes 0, 90, 180 and 270; 45 is in range but 45 % 90 is not 0, so it is refused. The value
    // is not stored.
    if (k == "rotate")
        return number(value, 0, 270, n) == 0 || n % 90 ? 1 : 0;
    // These keys are accepted with their values unread, so a file holding them still loads.
    if (k == "board" || k == "i2c_bus" || k == "i2c_hz" || k == "spi_hz" || k == "rst_pin" || k == "dc_pin" ||
        k == "cs_pin" || k == "offset" || k == "start_line" || k == "multiplex" || k == "clock_divide" ||
        k == "dcdc" || k == "flip_x" || k == "flip_y")
        return 0;
    return 1;
}

// Stops at the first bad line, and the settings made by the lines before it stay in c.
int ostrel_panel_config_load(ostrel_panel_config *c, const char *path, char *err, size_t errlen)
{
    std::ifstream in(path);
    if (!in) {
        snprintf(err, errlen, "%s: cannot be read", path);
        return 1;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        auto hash = line.find('#');
        // Cut before '=' is looked for, so one inside a comment does not count.
        if (hash != std::string::npos)
            line.erase(hash);
        auto eq = line.find('=');
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            // On an all-blank string the search gives npos, and npos + 1 wraps to 0, which erases
            // everything.
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        if (trim(line).empty())
            continue;
        // The npos test must come first, as substr(eq + 1) would otherwise start again at 0. The
        // split is at the first '=', so a value may hold more of them.
        if (eq == std::string::npos || ostrel_panel_config_set(c, trim(line.substr(0, eq)).c_str(),
                                                               trim(line.substr(eq + 1)).c_str())) {
            snprintf(err, errlen, "%s:%d: not a setting: %s", path, n, line.c_str());
            return 1;
        }
    }
    return 0;
}

ostrel_panel *ostrel_panel_open(const ostrel_panel_config *c, char *err, size_t errlen)
{
    // Nothing is allocated until the board has started, so this failure leaves nothing to free.
    if ((c->bus ? DEV_ModuleInit_SPI() : DEV_ModuleInit()) != 0) {
        snprintf(err, errlen, "the board did not start");
        return nullptr;
    }
    OLED_Ostrel_Init();
    auto *p = new ostrel_panel{*c, {}};
    OLED_Ostrel_SetContrast(static_cast<uint8_t>(c->contrast));
    if (c->invert)
        OLED_Ostrel_Invert(1);
    return p;
}

int ostrel_panel_show(ostrel_panel *p, const uint8_t *image)
{
    // The caller's image must hold 2048 bytes; it is turned into a local copy and stays unchanged.
    uint8_t turned[2048];
    turn(image, turned);
    return OLED_Ostrel_Display_Delta(turned) ? fail(p, "the panel did not acknowledge a write") : 0;
}

int ostrel_panel_show_full(ostrel_panel *p, const uint8_t *image)
{
    uint8_t turned[2048];
    turn(image, turned);
    return OLED_Ostrel_Display_Burst(turned) ? fail(p, "the panel did not acknowledge a write") : 0;
}

int ostrel_panel_set_contrast(ostrel_panel *p, uint8_t v)
{
    return OLED_Ostrel_SetContrast(v) ? fail(p, "the panel did not acknowledge a write") : 0;
}
int ostrel_panel_set_power(ostrel_panel *p, int on)
{
    return OLED_Ostrel_Power(on != 0) ? fail(p, "the panel did not acknowledge a write") : 0;
}
int ostrel_panel_set_invert(ostrel_panel *p, int on)
{
    return OLED_Ostrel_Invert(on != 0) ? fail(p, "the panel did not acknowledge a write") : 0;
}
// The pointer belongs to the panel: it may go stale at the next failure and is gone after close.
const char *ostrel_panel_error(const ostrel_panel *p) { return p->error.c_str(); }
void ostrel_panel_close(ostrel_panel *p)
{
    // Power goes off before DEV_ModuleExit, while the driver can still reach the panel.
    if (!p->config.keep_on_exit)
        OLED_Ostrel_Power(0);
    DEV_ModuleExit();
    delete p;
}
uint64_t ostrel_panel_bit_times(const ostrel_panel *) { return DEV_I2C_Bit_Times(); }
int ostrel_panel_config_find(char *path, size_t pathlen)
{
    std::string found;
    const char *env = getenv("OSTREL_CONFIG");
    const char *xdg = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    // Tried in order. HOME counts only when XDG_CONFIG_HOME is unset or empty, not when the file
    // is absent there.
    std::string candidates[] = {env ? env : "", xdg && *xdg ? std::string(xdg) + "/ostrel/panel.conf"
                                                 : home ? std::string(home) + "/.config/ostrel/panel.conf" : "",
                                "/etc/ostrel/panel.conf"};
    for (auto &c : candidates)
        if (!c.empty() && std::ifstream(c)) {
            // The first candidate that opens wins, so an OSTREL_CONFIG naming an unreadable file
            // falls through to the next.
            snprintf(path, pathlen, "%s", c.c_str());
            return 1;
        }
    return 0;
}
