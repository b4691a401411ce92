/*
 * Runs the doctor's checks in order and writes their verdicts, with suggested fixes below them.
 * run_checks builds the panel configuration from the defaults, the file and the bus option, picks
 * a board, and then goes on to the device file, the start of the board, kernel drivers and the
 * panel itself, returning early when a stage leaves nothing to build on. The helpers write to the
 * Report they are handed, where one fail marks the whole run. A started board stays in the file's
 * globals until release_board stops it.
 */
#include "checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "board_interface.h"

namespace doctor {

namespace board = ostrel::board;

// The verdict's value is the index into kWords, so the enum has to keep the order ok, warn, fail.
// A warning leaves failed_ alone. The words are padded to four characters, which lines the fixes
// up under the text.
void Report::add(Verdict verdict, const std::string &text, std::vector<std::string> fixes)
{
    static const char *const kWords[] = {"ok  ", "warn", "FAIL"};
    fprintf(out_, "%s %s\n", kWords[static_cast<int>(verdict)], text.c_str());
    for (const std::string &fix : fixes)
        fprintf(out_, "     fix: %s\n", fix.c_str());
    if (verdict == Verdict::fail)
        failed_ = true;
}

void Report::plain(const std::string &text)
{
    fprintf(out_, "%s\n", text.c_str());
}

namespace {

std::string hex(int address)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(address));
    return text;
}

// A string of blanks alone has to return early, as there is no first character to cut from. For "
// a b " the first is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters are kept. The \r in the
// set lets files with Windows line ends be read.
std::string trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return "";
    return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
}

std::string lower(std::string s)
{
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can be.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A variable that is set but empty counts as unset. The result points into the environment, so it
// is to be used before the variable is changed.
const char *env(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The config.txt of this system: Bookworm's in /boot/firmware, older ones'
// in /boot.
std::string config_txt()
{
    // The error code overloads keep exists from throwing. When neither file is there the newer
    // path is returned, so a fix has a file to name.
    std::error_code ec;
    if (!std::filesystem::exists("/boot/firmware/config.txt", ec) && std::filesystem::exists("/boot/config.txt", ec))
        return "/boot/config.txt";
    return "/boot/firmware/config.txt";
}

// ---- the configuration ----------------------------------------------------

// The file's settings one by one, so that every faulty line is told and the
// others still count; an address in 8-bit notation (the address shifted
// left, as some sellers print it) is reported and put right.
void load_config(const std::string &path, ostrel_panel_config &config, Report &report)
{
    std::ifstream in(path);
    if (!in) {
        // The configuration keeps what the caller put in it, the defaults, and the later checks go
        // on with those.
        report.fail("config: " + path + ": " + std::strerror(errno), {"name a file that can be read with --config FILE"});
        return;
    }
    std::string line;
    int number = 0;
    bool clean = true;
    while (std::getline(in, line)) {
        number++;
        // A # cuts the line off wherever it stands, inside a value too: "address = 0x3D # left"
        // becomes "address = 0x3D". Without one, find gives npos and the whole line is taken.
        const std::string text = trim(std::string_view(line).substr(0, line.find('#')));
        if (text.empty())
            continue;
        const size_t eq = text.find('=');
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (eq == std::string::npos) {
            report.fail("config: " + where + "expected key = value, not '" + text + "'");
            clean = false;
            continue;
        }
        const std::string key = trim(std::string_view(text).substr(0, eq));
        const std::string value = trim(std::string_view(text).substr(eq + 1));
        // 0x3C shifted left is 0x78, or 120, and 0x3D shifted left is 0x7A, or 122. These are
        // caught ahead of the general setter so that the 7-bit address goes in instead, and the
        // later checks probe where the panel should be.
        if (key == "address" && (lower(value) == "0x78" || lower(value) == "0x7a" || value == "120" || value == "122")) {
            const std::string right = lower(value) == "0x78" || value == "120" ? "0x3C" : "0x3D";
            report.fail("config: " + where + "address " + value + " is the 8-bit form of " + right +
                            " (the 7-bit address shifted left); the panel takes 7-bit addresses",
                        {"set address = " + right + " in panel.conf"});
            ostrel_panel_config_set(&config, "address", right.c_str());
            clean = false;
            continue;
        }
        // A refused setting is reported and the loop goes on, so one run shows every bad line.
        if (ostrel_panel_config_set(&config, key.c_str(), value.c_str()) != 0) {
            report.fail("config: " + where + "the panel takes no " + key + " = " + value,
                        {"see ostrel-doctor(1) and the panel.conf keys in docs/panel-api.md"});
            clean = false;
        }
    }
    // The ok line is for a file without a single complaint; otherwise the failures above have said
    // enough.
    if (clean)
        report.ok("config: " + path);
}

// ---- the machine ----------------------------------------------------------

struct DeviceTree {
    // Tells a machine without a device tree from one whose tree names nothing; check_machine words
    // the two differently.
    bool present = false;
    std::string model;              // "Raspberry Pi 4 Model B Rev 1.4"
    std::vector<std::string> names; // compatible, most specific first
};

std::string read_all(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, so callers need no check of their
    // own.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

DeviceTree device_tree()
{
    // /proc/device-tree is a link to this.
    const std::string base = "/sys/firmware/devicetree/base";
    DeviceTree t;
    std::error_code ec;
    if (!std::filesystem::exists(base + "/compatible", ec))
        return t;
    t.present = true;
    const std::string compatible = read_all(base + "/compatible");
    // The names lie one after another, each ended by a zero byte:
    // "raspberrypi,4-model-b\0brcm,bcm2711\0" gives two. A last name without its zero byte runs to
    // the end of the text, as min turns npos into the size; empty names are skipped.
    for (size_t at = 0; at < compatible.size();) {
        const size_t end = std::min(compatible.find('\0', at), compatible.size());
        if (end > at)
            t.names.push_back(compatible.substr(at, end - at));
        at = end + 1;
    }
    std::string model = read_all(base + "/model");
    // The model also ends in a zero byte, which would otherwise be carried into the printed line.
    t.model = model.substr(0, model.find('\0'));
    return t;
}

std::string system_release()
{
    std::string text;
    if (utsname u{}; uname(&u) == 0)
        text = std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME=". The quotes come off only as a pair, so a lone
            // one stays.
            std::string name = line.substr(12);
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            text += ", " + name;
        }
    }
    return text;
}

// The machine line of a real board: the Pi and its SoC from the device tree.
void check_machine(const std::string &board_name, Report &report)
{
    const DeviceTree t = device_tree();
    std::string pi, soc;
    // The first match of each kind wins, which with the most specific name first is the exact
    // model. From "brcm,bcm2711" the five characters of the prefix are dropped, leaving bcm2711.
    for (const std::string &n : t.names) {
        if (n.rfind("raspberrypi,", 0) == 0 && pi.empty())
            pi = n;
        if (n.rfind("brcm,", 0) == 0 && soc.empty())
            soc = n.substr(5);
    }
    if (!pi.empty()) {
        report.ok("machine: " + (t.model.empty() ? pi : t.model) + (soc.empty() ? "" : ", SoC " + soc));
        return;
    }
    const std::string what = !t.present       ? "this machine has no device tree"
                             : t.names.empty() ? "its device tree names no machine"
                                               : "its device tree says " + t.names.front();
    std::vector<std::string> fixes = {"on a PC, try the simulated board: OSTREL_BOARD=sim ostrel-doctor"};
    // The way round for other machines belongs to the linux board and takes the value 1 exactly.
    // For the bcm2835 board a machine that is not a Pi stays a failure.
    if (board_name == "linux") {
        if (const char *any = env("OSTREL_LINUX_ANY_BOARD"); any && std::string(any) == "1") {
            report.warn("machine: not a Raspberry Pi (" + what + "); driven anyway, as OSTREL_LINUX_ANY_BOARD=1 asks");
            return;
        }
        fixes.push_back("on another board: name its devices (OSTREL_I2C_DEVICE, OSTREL_GPIO_CHIP) and set "
                        "OSTREL_LINUX_ANY_BOARD=1");
    }
    report.fail("machine: not a Raspberry Pi: " + what, fixes);
}

// ---- the board ------------------------------------------------------------

// The board the run uses: the process's (the panel API then shares it) or
// one of its own when the config names another.
std::unique_ptr<board::Board> g_owned;
// Points at the process's board or into g_owned and owns nothing itself. It is set together with
// g_started once the board has started, so release_board does not stop one that never did.
board::Board *g_board = nullptr;
bool g_started = false;

board::Board *choose_board(const ostrel_panel_config &c, const std::string &config_path, Report &report)
{
    const std::string named = c.board;
    std::string why, unused;
    // When the settings name a board, the process's failure to give one is beside the point: its
    // reason goes to unused, and why is left for open_board to fill.
    board::Board *process = board::process_board(named.empty() ? why : unused);
    board::Board *b = nullptr;
    // The process's board is taken when nothing is named or the names agree, so that the doctor
    // and the panel API work on one object. With "board = sim" while the process runs linux, a
    // separate board is opened below.
    if (process && (named.empty() || named == process->name())) {
        b = process;
    } else if (!named.empty()) {
        g_owned = board::open_board(named, why);
        b = g_owned.get();
    }
    if (!b) {
        report.fail("board: " + why, {"set OSTREL_BOARD (or board in panel.conf) to one of " + board::built_in_boards()});
        return nullptr;
    }
    // Follows the order of precedence: the settings, then the environment, then the build's
    // default.
    std::string because;
    if (!named.empty())
        because = "board = " + named + " in " + (config_path.empty() ? "the settings" : config_path);
    else if (const char *e = env("OSTREL_BOARD"))
        because = "OSTREL_BOARD=" + std::string(e);
    else
        because = "the build's default";
    report.ok("board: " + std::string(b->name()) + ", chosen by " + because + " (built in: " +
              board::built_in_boards() + ")");
    return b;
}

// ---- the Linux board's devices ---------------------------------------------

// As the Linux board names them (boards/linux/linux_board.cpp).
std::string i2c_device(unsigned bus)
{
    // The variable stands for bus 1 alone; bus 3 is /dev/i2c-3 whatever it says.
    if (const char *e = bus == 1 ? env("OSTREL_I2C_DEVICE") : nullptr)
        return e;
    return "/dev/i2c-" + std::to_string(bus);
}

std::string spi_device()
{
    if (const char *e = env("OSTREL_SPI_DEVICE"))
        return e;
    return "/dev/spidev0.0";
}

// Checks 2 and 3 for one device file: there, and this user may open it.
bool check_device(const std::string &what, const std::string &path, const std::string &dtparam, const char *group,
                  Report &report)
{
    // Two steps, because the remedies differ: a missing file means the interface is off, while one
    // that is there but will not open for reading and writing is mostly a matter of groups.
    // Nothing is sent; the descriptor is closed at once.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        report.fail(what + ": " + path + " is missing: " + what + " is not enabled",
                    {"add the line " + dtparam + " to " + config_txt() + " and reboot (or: sudo raspi-config, " +
                     "Interface Options, " + what + ")"});
        return false;
    }
    report.ok(what + ": " + path + " is there");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the strings below may change errno.
        const int error = errno;
        if (error == EACCES || error == EPERM)
            report.fail(std::string("permission: ") + path + ": " + std::strerror(error),
                        {std::string("sudo adduser $USER ") + group + ", then log out and in again"});
        else
            report.fail(std::string("permission: ") + path + " cannot be opened: " + std::strerror(error));
        return false;
    }
    close(fd);
    report.ok(std::string("permission: this user can open ") + path);
    return true;
}

std::string adapter_dir(const std::string &device)
{
    // "/dev/i2c-1" becomes "/sys/class/i2c-adapter/i2c-1". A name without a slash is used whole,
    // as npos + 1 is 0.
    return "/sys/class/i2c-adapter/" + device.substr(device.rfind('/') + 1);
}

// The kernel driver bound to an address, as sysfs links it; "" for none.
std::string driver_at(const std::string &device, unsigned bus, int address)
{
    char client[16];
    // The kernel names an I2C client by its bus in decimal and its address in four hex digits: bus
    // 1 and 0x3C give "1-003c".
    snprintf(client, sizeof client, "%u-%04x", bus, static_cast<unsigned>(address));
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(adapter_dir(device) + "/" + client + "/driver", ec);
    // Without a bound driver there is no link to read, and the error code then means none rather
    // than a fault. The link's last part is the driver's name.
    return ec ? "" : target.filename().string();
}

// Check 4: a kernel driver on the panel's addresses, GPIO 8 as SPI's CE0.
void check_drivers(const ostrel_panel_config &c, Report &report)
{
    const std::string device = i2c_device(static_cast<unsigned>(c.i2c_bus));
    bool held = false;
    if (c.bus == OSTREL_PANEL_BUS_I2C) {
        // Both addresses are looked at whichever is configured, so a driver on the other one is
        // told as well.
        for (int address : {0x3C, 0x3D}) {
            const std::string driver = driver_at(device, static_cast<unsigned>(c.i2c_bus), address);
            if (driver.empty())
                continue;
            held = true;
            char client[16];
            snprintf(client, sizeof client, "%d-%04x", c.i2c_bus, static_cast<unsigned>(address));
            report.fail("kernel driver: " + driver + " holds " + hex(address) + " (" + client + ")",
                        {"remove the dtoverlay= line that loads " + driver + " from " + config_txt() +
                             " and reboot (for now: echo " + client + " | sudo tee /sys/bus/i2c/drivers/" + driver +
                             "/unbind)"});
        }
        if (!held)
            report.ok("kernel driver: none bound to 0x3C or 0x3D");
        struct stat st {};
        // GPIO 8 and 7 are the chip selects of SPI0. They matter here when the SPI device file
        // exists, since drive_lines has to hold cs_pin low for the module to listen on I2C.
        if ((c.cs_pin == 8 || c.cs_pin == 7) && stat(spi_device().c_str(), &st) == 0)
            report.warn("GPIO " + std::to_string(c.cs_pin) + ": SPI is on, and its driver owns this pin as a chip "
                                                               "select, while the module (on I2C) needs it held low",
                        {"remove dtparam=spi=on from " + config_txt() + " and reboot, or wire CS to another GPIO and "
                                                                        "set cs_pin in panel.conf"});
        return;
    }
    if (c.cs_pin == 8 || c.cs_pin == 7)
        report.ok("GPIO " + std::to_string(c.cs_pin) + ": the SPI driver's chip select CE" +
                  (c.cs_pin == 8 ? "0" : "1") + " frames each transfer");
}

// ---- the panel's address ----------------------------------------------------

// held: a kernel driver holds the address; unreachable: the bus itself
// could not be opened, which says nothing of the panel.
enum class Answer { yes, no, held, unreachable };

struct Probe {
    Answer answer;
    std::string why; // what the board said when not yes
};

// Opens the address afresh and lets the device go on return, so that a scan does not keep
// addresses open. A board that refuses to open it gives a reason in words alone: "Device or
// resource busy", the system's text for EBUSY, means held, and other reasons count as unreachable.
// A board that words this differently would change the verdict.
Probe probe(board::Board &b, const ostrel_panel_config &c, int address)
{
    board::I2cConfig ic;
    ic.bus = static_cast<unsigned>(c.i2c_bus);
    ic.address = static_cast<uint8_t>(address);
    std::unique_ptr<board::I2cDevice> d;
    if (board::Status s = b.open_i2c(ic, d); !s)
        return {s.why().find("Device or resource busy") != std::string::npos ? Answer::held : Answer::unreachable,
                s.why()};
    if (board::Status s = d->probe(); !s)
        return {Answer::no, s.why()};
    return {Answer::yes, ""};
}

// The module's lines as the panel drives them on I2C: out of reset, CS low,
// D/C (its address select) for the configured address.
std::string drive_lines(board::Board &b, const ostrel_panel_config &c)
{
    // Sets one pin as an output at the given level; an empty string means it worked, otherwise it
    // is the board's reason.
    const auto out = [&](int pin, bool high) {
        board::Status s = b.pin_mode(static_cast<unsigned>(pin), board::PinMode::Output);
        if (s)
            s = b.pin_write(static_cast<unsigned>(pin), high);
        return s.ok() ? std::string() : s.why();
    };
    // Stops at the first line that cannot be driven. D/C goes high for 0x3D and low for 0x3C, so
    // the module takes the very address that is probed next.
    for (auto [pin, high] : {std::pair{c.rst_pin, true}, {c.cs_pin, false}, {c.dc_pin, c.address == 0x3D}})
        if (std::string why = out(pin, high); !why.empty())
            return why;
    // The controller leaves reset within microseconds.
    b.delay_ms(1);
    return "";
}

// A table with sixteen addresses to a row. Those outside 0x08 to 0x77 are left blank and not
// probed; " UU" marks an address held by a driver, and " --" stands for no answer as well as for a
// bus that could not be opened. A row takes 3 + 16 * 3 = 51 characters, which fits in line.
void print_scan(board::Board &b, const ostrel_panel_config &c, Report &report)
{
    report.plain("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f");
    for (int row = 0; row < 0x80; row += 0x10) {
        char line[64];
        int at = snprintf(line, sizeof line, "%02x:", row);
        for (int a = row; a < row + 16; a++) {
            const char *cell = "   ";
            char mine[4];
            if (a >= 0x08 && a <= 0x77) {
                const Answer ans = probe(b, c, a).answer;
                snprintf(mine, sizeof mine, " %02x", static_cast<unsigned>(a));
                cell = ans == Answer::yes ? mine : ans == Answer::held ? " UU" : " --";
            }
            at += snprintf(line + at, sizeof line - static_cast<size_t>(at), "%s", cell);
        }
        std::string text = line;
        // Drops the blank cells at the end of a row. The "70:" at its start keeps the search from
        // coming back empty.
        text.erase(text.find_last_not_of(' ') + 1);
        report.plain(text);
    }
}

// Check 5. True when the configured address answers.
bool check_address(board::Board &b, ostrel_panel_config &c, bool scan, Report &report)
{
    // The lines come first: a module held in reset or not selected would look like a missing one.
    if (std::string why = drive_lines(b, c); !why.empty()) {
        report.fail("panel lines: " + why, {"free the GPIO (another program or a driver holds it), or set rst_pin, "
                                            "dc_pin and cs_pin in panel.conf to the GPIOs the module is wired to"});
        return false;
    }
    const int mine = c.address, other = mine == 0x3C ? 0x3D : 0x3C;
    // The other address is probed too, so a module strapped for it can be named in the fix instead
    // of a general hunt through the wiring.
    const Probe at_mine = probe(b, c, mine), at_other = probe(b, c, other);
    if (scan)
        print_scan(b, c, report);
    const std::string where = " on I2C bus " + std::to_string(c.i2c_bus);
    if (at_mine.answer == Answer::yes) {
        report.ok("panel address: " + hex(mine) + " answers" + where);
        return true;
    }
    // The order of these cases matters. A bus that could not be opened and an address held by a
    // driver are dealt with first, so that "nothing answers" is said after a probe that really got
    // no answer.
    if (at_mine.answer == Answer::unreachable) {
        report.fail("panel address: not probed: " + at_mine.why);
        return false;
    }
    if (at_mine.answer == Answer::held) {
        report.fail("panel address: " + hex(mine) + " is held by a kernel driver: " + at_mine.why,
                    {"remove the overlay that binds it (see the kernel driver line above)"});
        return false;
    }
    if (at_other.answer == Answer::yes) {
        report.fail("panel address: nothing answers at " + hex(mine) + where + ", but " + hex(other) + " does",
                    {"set address = " + hex(other) + " in panel.conf"});
        return false;
    }
    report.fail("panel address: nothing answers at 0x3C or 0x3D" + where,
                {"the module's bus straps first: a module strapped (resistors or jumpers on its back) for 4-wire "
                 "SPI does not answer on I2C; strap it for I2C, or set bus = spi in panel.conf and wire it to SPI0",
                 "then the wiring: SDA to GPIO 2 (pin 3) and SCL to GPIO 3 (pin 5), not swapped; GND connected; "
                 "RST to GPIO " + std::to_string(c.rst_pin) + " and not held low; VCC at 3.3 V"});
    return false;
}

// Check 6: the clock the bus runs at.
void check_i2c_clock(board::Board &b, const ostrel_panel_config &c, Report &report)
{
    // The clock is the bus's: where a driver holds the panel's address, the
    // other one tells it as well.
    board::I2cConfig ic;
    ic.bus = static_cast<unsigned>(c.i2c_bus);
    ic.address = static_cast<uint8_t>(c.address);
    std::unique_ptr<board::I2cDevice> d;
    if (board::Status s = b.open_i2c(ic, d); !s) {
        ic.address = c.address == 0x3C ? 0x3D : 0x3C;
        // Both tries failed. The reason given is the first one, for the configured address.
        if (board::Status other = b.open_i2c(ic, d); !other) {
            report.warn("I2C clock: not known: " + s.why());
            return;
        }
    }
    // 0 means no rate was asked for, and the system's stays. A rate that cannot be set is a
    // warning, and the check goes on with the one in force.
    if (c.i2c_hz != 0) {
        if (board::Status s = d->set_clock(c.i2c_hz); !s) {
            report.warn("I2C clock: i2c_hz = " + std::to_string(c.i2c_hz) + " in panel.conf cannot be set: " + s.why(),
                        {"remove i2c_hz from panel.conf; the bus then runs at the rate the system sets"});
        }
    }
    // Read after any setting, so it is the rate the board reports rather than the one wished for;
    // 0 means the board cannot tell.
    const uint32_t hz = d->clock();
    // On linux the rate is raised in the boot configuration and needs a restart; the other boards
    // take it from panel.conf.
    const std::string line = std::string(b.name()) == "linux"
                                 ? "the line dtparam=i2c_arm_baudrate=400000 in " + config_txt() + ", and reboot"
                                 : "set i2c_hz = 400000 in panel.conf";
    if (hz == 0) {
        report.warn("I2C clock: this board cannot tell the rate the bus runs at",
                    {"the controller takes up to 400 kHz; to be sure, " + line});
        return;
    }
    // The limit below is 400000 plus that 1%: 400641 Hz passes, 405000 Hz gets the warning.
    const std::string text = "I2C clock: " + std::to_string(hz) + " Hz";
    // The master's dividers come within 1% of a rate asked for: 400641 Hz
    // is what a Pi sets for 400 kHz.
    if (hz > 404000)
        report.warn(text + ", above the controller's 400 kHz (fast mode): writes may be lost", {line});
    else
        report.ok(text);
}

void check_spi_clock(board::Board &b, const ostrel_panel_config &c, Report &report)
{
    // Being able to open the device is the whole test here, and it says nothing of a panel being
    // wired to it. The rate reached is printed beside the one asked for, as the two may differ.
    board::SpiConfig sc;
    sc.cs_pin = static_cast<unsigned>(c.cs_pin);
    sc.dc_pin = static_cast<unsigned>(c.dc_pin);
    sc.hz = c.spi_hz;
    std::unique_ptr<board::SpiDevice> d;
    if (board::Status s = b.open_spi(sc, d); !s) {
        report.fail("SPI: " + s.why());
        return;
    }
    report.ok("SPI clock: " + std::to_string(d->clock()) + " Hz (spi_hz = " + std::to_string(c.spi_hz) + " asked)");
}

} // namespace

Found run_checks(const Options &options, Report &report)
{
    Found f;
    // A reference into the result: whatever the file, the bus option or a corrected address
    // changes here goes back to the caller, on the early returns too.
    ostrel_panel_config &c = f.config;
    ostrel_panel_config_defaults(&c);
    std::string path = options.config;
    // A file named in the options is taken as it is; the search for panel.conf is for when none
    // was named.
    if (path.empty()) {
        char found[4096];
        if (ostrel_panel_config_find(found, sizeof found))
            path = found;
    }
    if (!path.empty())
        load_config(path, c, report);
    else
        report.ok("config: no panel.conf found: the defaults (I2C bus 1, address 0x3C)");
    // Set after the file is loaded, so the option overrides the file's bus. The bus is first read
    // below, once both have had their say.
    if (!options.bus.empty())
        ostrel_panel_config_set(&c, "bus", options.bus.c_str());
    const bool spi = c.bus == OSTREL_PANEL_BUS_SPI;

    // 1. The machine, the system, the board.
    board::Board *b = choose_board(c, path, report);
    // Without a board the name is empty, which skips the machine check, but the system line is
    // still printed before returning.
    const std::string name = b ? b->name() : "";
    if (name == "linux" || name == "bcm2835")
        check_machine(name, report);
    report.ok("system: " + system_release());
    if (!b)
        return f;

    // 2 and 3. The bus device and the right to open it (the Linux board's
    // files; the other boards reach the SoC themselves).
    bool device_ok = true;
    if (name == "linux") {
        device_ok = spi ? check_device("SPI", spi_device(), "dtparam=spi=on", "spi", report)
                        : check_device("I2C", i2c_device(static_cast<unsigned>(c.i2c_bus)),
                                       "dtparam=i2c_arm=on", "i2c", report);
    }
    if (!device_ok) {
        report.warn("the checks on the panel itself were not run: its bus cannot be opened");
        return f;
    }
    if (board::Status s = b->start(spi ? board::kUsesSpi : board::kUsesI2c); !s) {
        std::vector<std::string> fixes;
        // The first letter is left out so that both "Permission" and "permission" match. Other
        // reasons for a failed start are reported without a fix.
        if (s.why().find("gpio") != std::string::npos && s.why().find("ermission") != std::string::npos)
            fixes.push_back("sudo adduser $USER gpio, then log out and in again");
        report.fail("board start: " + s.why(), fixes);
        return f;
    }
    g_board = b;
    g_started = f.board_started = true;
    if (name == "sim")
        report.ok("machine: " + b->describe());

    // 4. Kernel drivers in the way.
    if (name == "linux")
        check_drivers(c, report);

    if (spi) {
        // 5 does not apply: nothing answers on SPI.
        check_spi_clock(*b, c, report);
        f.bus_usable = true;
        return f;
    }
    // 5 and 6.
    f.panel_answers = check_address(*b, c, options.scan, report);
    // Runs whether or not the panel answered, since the clock belongs to the bus and a wrong rate
    // may be part of the trouble.
    check_i2c_clock(*b, c, report);
    f.bus_usable = true;
    return f;
}

// The board is stopped before g_owned is reset, because g_board may point into it. A second call
// does nothing more, and one made when no board was started just lets go of a board that was
// opened. The process's board is stopped but not destroyed here.
void release_board()
{
    if (g_board && g_started)
        g_board->stop();
    g_started = false;
    g_board = nullptr;
    g_owned.reset();
}

} // namespace doctor
