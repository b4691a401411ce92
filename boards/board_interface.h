// The board interface: the one door from the device layer (and the panel API
// beside it) to hardware. A board is the machine the program runs on: the
// simulated one (sim), a Raspberry Pi through the bcm2835 library (bcm2835),
// or through the kernel's drivers (linux). Every board that could be built is
// in the library; one is chosen at run time (process_board, open_board below).
//
// Nothing here prints. Every operation that can fail returns a Status whose
// reason is one line of text without a line end, complete enough to show a
// user as it is ("linux board: /dev/i2c-1: Permission denied: add yourself
// to the i2c group ...").
//
// How a device layer uses it:
//
//     std::string why;
//     ostrel::board::Board *b = ostrel::board::process_board(why);
//     if (!b) { report(why); return; }              // unknown or not built-in board
//     if (Status s = b->start(ostrel::board::kUsesI2c); !s) { report(s.why()); return; }
//     b->pin_mode(27, PinMode::Output);              // RST
//     std::unique_ptr<ostrel::board::I2cDevice> panel;
//     if (Status s = b->open_i2c({1, 0x3C}, panel); !s) { ...; b->stop(); return; }
//     panel->set_clock(400000);                      // panel->clock(): the rate in force
//     const uint8_t on[] = {0x00, 0xAF};
//     if (Status s = panel->write(on); !s) { ... }   // not acknowledged, or the bus failed
//     ...
//     panel.reset();                                 // devices first,
//     b->stop();                                     // then the board: bus pins as found
//
// Several devices may be open at once, each its own object: two I2C devices
// on one bus (0x3C and 0x3D), an I2C and an SPI device. Devices of one bus
// share its clock: set_clock on one changes it for all (clock() of each says
// the rate in force). Close (destroy) every device before stop() and before
// the Board itself is destroyed. All of it is for one thread at a time;
// linking the target ostrel_boards gives every board built in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::board {

// What an operation reports: done, or why not. A done one is a null
// pointer: a write that goes through costs no string.
class [[nodiscard]] Status {
public:
    Status() = default; // done
    static Status failed(std::string why) { return Status(std::move(why)); }

    bool ok() const { return !why_; }
    explicit operator bool() const { return ok(); }
    // Empty when done.
    const std::string &why() const
    {
        static const std::string none;
        return why_ ? *why_ : none;
    }

private:
    explicit Status(std::string why) : why_(std::make_unique<const std::string>(why.empty() ? "failed" : std::move(why))) {}
    std::unique_ptr<const std::string> why_;
};

enum class PinMode : uint8_t { Input, Output };

// The buses a caller will open devices on, said to start(): a board that must
// find a bus's device before anything else (linux) fails start-up while no
// pin has been touched.
enum Uses : unsigned { kUsesI2c = 1u, kUsesSpi = 2u };

// An I2C device: one 7-bit address on one bus.
struct I2cConfig {
    unsigned bus = 1;        // /dev/i2c-<bus>; on a Pi bus 1 is GPIO 2 (SDA) and 3 (SCL)
    uint8_t address = 0x3C;  // 7-bit
};

// An SPI device: a bus, the chip select and D/C lines of the module on it.
struct SpiConfig {
    unsigned bus = 0;           // SPI0 on a Pi: GPIO 9 to 11, CE0 GPIO 8, CE1 GPIO 7
    unsigned cs_pin = 8;        // BCM GPIO of the module's CS (active low)
    unsigned dc_pin = 25;       // BCM GPIO of the module's D/C: low command, high data
    int dc_level = -1;          // the level D/C is known to show at open (0, 1), -1 unknown
    uint32_t hz = 4000000;      // the clock asked for at open
};

class I2cDevice {
public:
    virtual ~I2cDevice() = default; // closes the device

    // One write transaction: start, the address, bytes, stop. Fails when the
    // device does not acknowledge or the bus fails; what the device took of
    // a failed write is not known.
    virtual Status write(std::span<const uint8_t> bytes) = 0;

    // An address-only write (an SMBus quick write): start, the address,
    // stop. Tells whether a device answers there without changing its state;
    // never a read, which some devices take as a command.
    virtual Status probe() { return write({}); }

    // Sets the bus clock to about hz, never faster than asked by more than
    // the master's rounding allows (within 1% at 400 kHz). Fails, with what
    // to change, where this board cannot set it (linux: the kernel does).
    virtual Status set_clock(uint32_t hz) = 0;

    // The rate the bus runs at now, in Hz, from the real clock of the master
    // (0 when the board cannot tell).
    virtual uint32_t clock() const = 0;

    virtual const I2cConfig &config() const = 0;
};

class SpiDevice {
public:
    virtual ~SpiDevice() = default; // closes the device; CS is left deselected

    // One write framed for the module: D/C driven to dc (false command, true
    // data) where it is not known to be there, CS low, the bytes, CS high.
    // Nothing comes back on SPI: fails only when the bus itself fails.
    virtual Status write(std::span<const uint8_t> bytes, bool dc) = 0;

    // Exchanges bytes on the master as they are, in place, without touching
    // D/C or CS (but the chip select the bus's own driver asserts, linux).
    virtual Status transfer(std::span<uint8_t> bytes) = 0;

    // Sets the clock to about hz: the core clock over an even divider on a
    // Pi's SPI0 (8333333 Hz for 8 MHz on a 250 MHz core, 8 MHz on a 400 MHz
    // one), the fastest the controller reaches not above hz on linux.
    virtual Status set_clock(uint32_t hz) = 0;

    // The clock in force, Hz, from the master's real clock.
    virtual uint32_t clock() const = 0;

    virtual const SpiConfig &config() const = 0;
};

class Board {
public:
    virtual ~Board() = default; // stops the board where it is started

    // "sim", "bcm2835" or "linux".
    virtual const char *name() const = 0;

    // What the board is, for people: "Raspberry Pi 3 Model B, core clock
    // 400 MHz", "simulated Raspberry Pi 2 (250 MHz core clock)". Valid after
    // a successful start().
    virtual std::string describe() const = 0;

    // Takes the hardware: checks this is a machine the board drives, notes
    // each bus pin's function (to give it back at stop), and for each bus in
    // uses (Uses bits) that its device is there. Fails, touching no pin, when
    // any of it is missing.
    virtual Status start(unsigned uses) = 0;

    // Gives the hardware back: the I2C and SPI pins (GPIO 2, 3, 7 to 11) get
    // the functions they had at start; other outputs stay outputs at their
    // levels (a panel's RST and D/C: the picture stays lit). Devices must be
    // closed first. Does nothing when not started.
    virtual void stop() = 0;

    // Pins by BCM GPIO number. An output shows the level last written, also
    // one written while it was an input.
    virtual Status pin_mode(unsigned pin, PinMode mode) = 0;
    virtual Status pin_write(unsigned pin, bool high) = 0;
    virtual Status pin_read(unsigned pin, bool &high) = 0;

    // True when an SPI device on bus with this CS pin gets its chip select
    // from the bus's own driver (linux: spidevB.C's CE line); the caller then
    // leaves that pin alone, as the device does.
    virtual bool spi_frames_cs(unsigned bus, unsigned cs_pin) const = 0;

    // Waits at least ms milliseconds (us microseconds). Long waits sleep, and
    // return early once a stop is requested (request_stop below) or a signal
    // arrives.
    virtual void delay_ms(uint32_t ms) = 0;
    virtual void delay_us(uint64_t us) = 0;

    // A monotonic clock in microseconds from an arbitrary start.
    virtual uint64_t time_us() = 0;

    // Opens a device. On failure out is left empty.
    virtual Status open_i2c(const I2cConfig &config, std::unique_ptr<I2cDevice> &out) = 0;
    virtual Status open_spi(const SpiConfig &config, std::unique_ptr<SpiDevice> &out) = 0;
};

// The board named (name empty: the OSTREL_BOARD environment variable, else
// the build's default), not started. nullptr with one line in why ("no board
// \"x\": the boards built in are sim, linux") for a name not built in.
std::unique_ptr<Board> open_board(std::string_view name, std::string &why);

// The board of the process: open_board({}) at the first call, then the same
// object at every call, never destroyed (a program that ends without
// stopping it leaves the hardware as it is). The device layer's board: a
// panel API beside it shares this one rather than opening the hardware
// twice. nullptr, with the same line in why at every call, when the name is
// not built in.
Board *process_board(std::string &why);

// The boards built into this library, by name, separated by ", ".
std::string built_in_boards();

// The board chosen when nothing names one.
const char *default_board();

// A stop requested by the program (a signal handler may call it): delays in
// progress and later return early. Process-wide.
void request_stop();
bool stop_requested();

} // namespace ostrel::board
