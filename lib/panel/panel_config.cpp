// The panel's settings: defaults, one key from text, a file of them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <string_view>

#include "ostrel/panel.h"
#include "panel_internal.h"

namespace {

// What a key may hold: a number from lo to hi (a flag is 0 to 1), or one of
// a few numbers, or a word.
enum class Kind { Number, Choice, Bus, Board };

// A row of kKeys serves both directions: set_key checks a text against it and stores the value,
// check_config turns the stored value back into text and sends it through set_key. Columns that
// the row's kind does not use hold 0 or {}.
struct Key {
    const char *name;
    Kind kind;
    long long lo, hi;             // Number
    std::initializer_list<int> choices; // Choice
    const char *expected;         // what the message says was expected
    // Null where the member is no int: the board's name is copied as characters and the two hz
    // keys are picked by name.
    int ostrel_panel_config::*field;
};

using C = ostrel_panel_config;

// The hz keys are uint32_t: set through their own branch below.
const Key kKeys[] = {
    {"board", Kind::Board, 0, 0, {}, "a board name (sim, bcm2835, linux)", nullptr},
    {"bus", Kind::Bus, 0, 0, {}, "i2c or spi", &C::bus},
    {"i2c_bus", Kind::Number, 0, 255, {}, "an I2C bus number from 0 to 255", &C::i2c_bus},
    {"address", Kind::Choice, 0, 0, {0x3C, 0x3D}, "0x3C or 0x3D", &C::address},
    {"i2c_hz", Kind::Number, 0, 10000000, {}, "0 (leave the clock) or a clock in Hz up to 10000000", nullptr},
    {"spi_hz", Kind::Number, 1, 125000000, {}, "a clock in Hz from 1 to 125000000", nullptr},
    {"rst_pin", Kind::Number, 0, 53, {}, "a GPIO number from 0 to 53", &C::rst_pin},
    {"dc_pin", Kind::Number, 0, 53, {}, "a GPIO number from 0 to 53", &C::dc_pin},
    {"cs_pin", Kind::Number, 0, 53, {}, "a GPIO number from 0 to 53", &C::cs_pin},
    {"offset", Kind::Number, 0, 127, {}, "a number from 0 to 127", &C::offset},
    {"start_line", Kind::Number, 0, 127, {}, "a number from 0 to 127", &C::start_line},
    {"multiplex", Kind::Number, 1, 128, {}, "a number of lines from 1 to 128", &C::multiplex},
    {"clock_divide", Kind::Number, 0, 255, {}, "a byte from 0 to 255 (0x00 to 0xFF)", &C::clock_divide},
    {"dcdc", Kind::Number, 0, 255, {}, "a byte from 0 to 255 (0x00 to 0xFF)", &C::dcdc},
    {"contrast", Kind::Number, 0, 255, {}, "a number from 0 to 255", &C::contrast},
    {"flip_x", Kind::Number, 0, 1, {}, "0 or 1", &C::flip_x},
    {"flip_y", Kind::Number, 0, 1, {}, "0 or 1", &C::flip_y},
    {"rotate", Kind::Choice, 0, 0, {0, 90, 180, 270}, "0, 90, 180 or 270", &C::rotate},
    {"invert", Kind::Number, 0, 1, {}, "0 or 1", &C::invert},
    {"keep_on_exit", Kind::Number, 0, 1, {}, "0 or 1", &C::keep_on_exit},
};

// Decimal or 0x hex, nothing else (no sign, no blanks, no octal).
bool parse_number(std::string_view text, long long &out)
{
    // "010" is ten here, and a bare "0x" stays decimal and fails at the x.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Twelve digits keep v far below overflow: twelve hex digits give at most 2^48 - 1. The prefix
    // is already gone, leading zeros count.
    if (text.empty() || text.size() > 12)
        return false;
    long long v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

bool board_name(std::string_view v)
{
    if (v.empty() || v.size() >= sizeof(C{}.board))
        return false;
    for (char ch : v)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'))
            return false;
    return true;
}

void copy_message(const std::string &message, char *err, size_t errlen)
{
    if (err == nullptr || errlen == 0)
        return;
    // errlen is at least 1 here, so the subtraction cannot wrap. With errlen 8, a message of 20
    // characters gives 7 of them and the NUL at err[7].
    const size_t n = message.size() < errlen - 1 ? message.size() : errlen - 1;
    memcpy(err, message.data(), n);
    err[n] = '\0';
}

std::string_view trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    // Both ends are positions of kept characters, hence the + 1: for "  ab " b is 2, e is 3 and
    // the length 2.
    return s.substr(b, e - b + 1);
}

} // namespace

namespace ostrel_panel_detail {

bool set_key(ostrel_panel_config &c, std::string_view key, std::string_view value, std::string &why)
{
    // Each case finishes checking the value before its first write to c, which is what leaves c
    // untouched on a refusal; a new kind has to keep that order.
    for (const Key &k : kKeys) {
        if (key != k.name)
            continue;
        auto bad = [&] {
            why = "bad value '" + std::string(value) + "' for " + k.name + ": expected " + k.expected;
            return false;
        };
        switch (k.kind) {
        case Kind::Board:
            if (!board_name(value))
                return bad();
            // board_name has left room for the NUL. The bytes behind it keep what an earlier,
            // longer name put there.
            memcpy(c.board, value.data(), value.size());
            c.board[value.size()] = '\0';
            return true;
        case Kind::Bus:
            if (value == "i2c")
                c.bus = OSTREL_PANEL_BUS_I2C;
            else if (value == "spi")
                c.bus = OSTREL_PANEL_BUS_SPI;
            else
                return bad();
            return true;
        case Kind::Choice:
        case Kind::Number: {
            long long n = 0;
            if (!parse_number(value, n))
                return bad();
            // The number is compared, not its spelling: address takes "0x3C" and "60" alike.
            if (k.kind == Kind::Choice) {
                bool found = false;
                for (int choice : k.choices)
                    found = found || n == choice;
                if (!found)
                    return bad();
            } else if (n < k.lo || n > k.hi) {
                return bad();
            }
            // The casts lose nothing: the checks above hold an int field to 270 at most and a
            // clock to 125000000. A new key without a field would land in spi_hz unless it gets a
            // branch here.
            if (k.field)
                c.*k.field = static_cast<int>(n);
            else
                (key == "i2c_hz" ? c.i2c_hz : c.spi_hz) = static_cast<uint32_t>(n);
            return true;
        }
        }
    }
    why = "unknown key '" + std::string(key) + "'";
    return false;
}

std::string check_config(const ostrel_panel_config &c)
{
    // This comes first because the loop below reads board as a C string.
    if (memchr(c.board, '\0', sizeof c.board) == nullptr)
        return "board: not a terminated name";
    // Every field as the text config_set would take for it, through the one
    // table of keys.
    for (const Key &k : kKeys) {
        std::string text, why;
        switch (k.kind) {
        case Kind::Board:
            // set_key refuses an empty name, but in a struct it is valid: take_board then uses the
            // process's board.
            if (c.board[0] == '\0')
                continue;
            text = c.board;
            break;
        case Kind::Bus:
            // A bus that is neither becomes its number, say "7", which set_key refuses and quotes
            // in its message.
            text = c.bus == OSTREL_PANEL_BUS_I2C ? "i2c" : c.bus == OSTREL_PANEL_BUS_SPI ? "spi" : std::to_string(c.bus);
            break;
        default:
            // to_string writes a minus sign for a negative field and parse_number takes none, so
            // an rst_pin of -1 is refused as "-1".
            if (k.field)
                text = std::to_string(c.*k.field);
            else
                text = std::to_string(std::string_view(k.name) == "i2c_hz" ? c.i2c_hz : c.spi_hz);
            break;
        }
        ostrel_panel_config scratch = c;
        if (!set_key(scratch, k.name, text, why))
            return why;
    }
    return "";
}

void set_error(char *err, size_t errlen, const std::string &message)
{
    copy_message(message, err, errlen);
}

} // namespace ostrel_panel_detail

using ostrel_panel_detail::set_key;

extern "C" {

void ostrel_panel_config_defaults(ostrel_panel_config *c)
{
    if (c == nullptr)
        return;
    *c = ostrel_panel_config{};
    c->bus = OSTREL_PANEL_BUS_I2C;
    c->i2c_bus = 1;
    c->address = 0x3C;
    // 0 makes open_devices skip set_clock and leave the bus at its clock.
    c->i2c_hz = 0;
    c->spi_hz = 4000000;
    c->rst_pin = 27;
    c->dc_pin = 25;
    c->cs_pin = 8;
    // Counted in lines: init_values subtracts 1 and so hands on 127.
    c->multiplex = 128;
    c->clock_divide = 0x41;
    c->dcdc = 0x8A;
}

int ostrel_panel_config_set(ostrel_panel_config *c, const char *key, const char *value)
{
    if (c == nullptr || key == nullptr || value == nullptr)
        return 1;
    std::string why;
    // The copy is written back only after success; set_key's reason is dropped, the caller learns
    // only 0 or 1.
    ostrel_panel_config changed = *c;
    if (!set_key(changed, key, value, why))
        return 1;
    *c = changed;
    return 0;
}

int ostrel_panel_config_find(char *path, size_t pathlen)
{
    // In order of preference; the first that exists wins. A place whose variable is unset or empty
    // leaves its string empty and is skipped below.
    std::string candidates[3];
    if (const char *v = getenv("OSTREL_CONFIG"); v && *v)
        candidates[0] = v;
    // A relative XDG_CONFIG_HOME is passed over and HOME tried instead.
    if (const char *v = getenv("XDG_CONFIG_HOME"); v && *v == '/')
        candidates[1] = std::string(v) + "/ostrel/panel.conf";
    else if (const char *home = getenv("HOME"); home && *home)
        candidates[1] = std::string(home) + "/.config/ostrel/panel.conf";
    candidates[2] = "/etc/ostrel/panel.conf";
    for (const std::string &c : candidates) {
        struct stat st;
        if (!c.empty() && stat(c.c_str(), &st) == 0) {
            copy_message(c, path, pathlen);
            return 1;
        }
    }
    return 0;
}

// Each line goes into c as soon as it is read: keys the file leaves out keep their value, a
// repeated key ends with its last one, and after a failure the lines before the bad one stay
// applied.
int ostrel_panel_config_load(ostrel_panel_config *c, const char *path, char *err, size_t errlen)
{
    if (c == nullptr || path == nullptr) {
        copy_message("no configuration or no file name given", err, errlen);
        return 1;
    }
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        copy_message(std::string(path) + ": " + strerror(errno), err, errlen);
        return 1;
    }
    // A line longer than any setting can be is refused, not read on into
    // memory without end.
    constexpr size_t kLongest = 1024;
    std::string line, why;
    int number = 0, ch = 0;
    bool failed = false;
    while (!failed && ch != EOF) {
        line.clear();
        bool too_long = false;
        // The rest of an overlong line is still read, but dropped. A line of exactly 1024
        // characters passes, one more sets too_long.
        while ((ch = fgetc(f)) != EOF && ch != '\n') {
            if (line.size() < kLongest)
                line.push_back(static_cast<char>(ch));
            else
                too_long = true;
        }
        // After a final newline the loop comes round once more and finds nothing; that is no line.
        // A last line without a newline is not empty and is still handled.
        if (ch == EOF && line.empty() && !too_long)
            break;
        // Blank and comment lines count too, so the number matches an editor's.
        number++;
        const std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
        if (too_long) {
            why = "line longer than " + std::to_string(kLongest) + " characters";
        } else if (memchr(line.data(), '\0', line.size()) != nullptr) {
            why = "a NUL byte: not a text file";
        } else {
            std::string_view text = line;
            // Without a '#' find gives npos and substr takes the whole line. "rotate = 90 # desk"
            // becomes "rotate = 90".
            text = trim(text.substr(0, text.find('#')));
            if (text.empty())
                continue;
            const size_t eq = text.find('=');
            if (eq == std::string_view::npos) {
                why = "expected key = value, not '" + std::string(text) + "'";
            } else {
                const std::string_view key = trim(text.substr(0, eq));
                if (set_key(*c, key, trim(text.substr(eq + 1)), why))
                    continue;
            }
        }
        copy_message(where + why, err, errlen);
        failed = true;
    }
    // fgetc returns EOF for a read error as well as for the end, so only ferror tells them apart;
    // it must be asked before fclose.
    if (!failed && ferror(f)) {
        copy_message(std::string(path) + ": " + strerror(errno), err, errlen);
        failed = true;
    }
    fclose(f);
    return failed ? 1 : 0;
}

} // extern "C"
