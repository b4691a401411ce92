// Model of the SH1107 controller as wired on the module: the I2C side's
// control-byte protocol, the serial (SPI) side's bytes, command set, display
// RAM, reset, and the glass.
//
// Naming follows the controller's datasheet: the page and bit of a RAM byte
// select the segment, the column address is what a common line shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "glass.h"

namespace sim {

class Sh1107 {
public:
    static constexpr int kColumns = 128;
    static constexpr int kPages = 16;

    // Registers, with their power-on values.
    struct Registers {
        bool display_on = false;
        bool vertical_addressing = false;
        uint8_t column = 0;
        uint8_t page = 0;
        uint8_t contrast = 0x80;
        bool segment_remap = false;
        bool com_reversed = false;
        bool entire_on = false;
        bool reverse = false;
        uint8_t multiplex = 0x7F; // lines driven - 1
        uint8_t offset = 0;
        uint8_t start_line = 0;
        uint8_t dcdc = 0x8B;
        uint8_t clock = 0x50;
        uint8_t precharge = 0x22;
        uint8_t vcom = 0x35;
        bool rmw = false;
        uint8_t rmw_column = 0;
        uint8_t rmw_page = 0;
        bool operator==(const Registers &) const = default;
    };

    // How the module's glass is wired to the controller's outputs: its top
    // line to COM com (0 to 127), the following lines to the COMs after it,
    // wrapping; mirrored: segments (x) or COM lines (y) in the other order.
    struct Wiring {
        uint8_t com = 0;
        bool mirror_x = false;
        bool mirror_y = false;
        bool operator==(const Wiring &) const = default;
    };

    using UnknownHook = std::function<void(uint8_t)>;

    Sh1107();

    // RES held low: registers go to their power-on values and stay there; the
    // controller does not take part in bus traffic. RAM is kept.
    void set_reset(bool held);
    bool in_reset() const { return reset_held_; }

    // One write transaction addressed to the controller, without the address
    // byte. Returns false (no acknowledge) while held in reset.
    bool write(std::span<const uint8_t> bytes);

    // One byte from the serial interface: display data when data (D/C high),
    // else a command. Lost while held in reset.
    void serial_byte(uint8_t byte, bool data);

    // True once a display-data byte has landed since the last call.
    bool take_data_written() { return std::exchange(data_written_, false); }

    // True once data has been dropped since the last call: in page
    // addressing the column is unknown after data at column 127, until a
    // column address is set (the datasheet does not say where it goes), and
    // data sent then is lost.
    bool take_data_dropped() { return std::exchange(dropped_, false); }

    const Registers &registers() const { return regs_; }
    uint8_t ram(int page, int column) const { return ram_[static_cast<size_t>(page * kColumns + column)]; }
    void set_ram(int page, int column, uint8_t value)
    {
        ram_[static_cast<size_t>(page * kColumns + column)] = value;
        ram_changed_ = true;
    }
    // Worked out when asked for, and again only once the RAM or a register
    // that shapes the picture has changed since.
    const Glass &glass() const;

    void set_wiring(const Wiring &wiring)
    {
        wiring_ = wiring;
        ram_changed_ = true;
    }
    const Wiring &wiring() const { return wiring_; }

    // Called with every byte the model does not know as a command.
    void on_unknown(UnknownHook hook) { unknown_ = std::move(hook); }

private:
    // What shapes the glass besides the RAM.
    struct Look {
        bool display_on, segment_remap, com_reversed, entire_on, reverse;
        uint8_t contrast, multiplex, offset, start_line;
        bool operator==(const Look &) const = default;
    };
    static Look look_of(const Registers &r);

    void command(uint8_t byte);
    void data(uint8_t byte);
    void data(const uint8_t *p, const uint8_t *end);
    void data_along_page(const uint8_t *p, const uint8_t *end);
    void commands(const uint8_t *p, const uint8_t *end);
    void run(const uint8_t *p, const uint8_t *end);
    void pairs(const uint8_t *p, const uint8_t *end);

    Registers regs_;
    Wiring wiring_;
    std::array<uint8_t, kPages * kColumns> ram_{};
    bool reset_held_ = false;
    uint8_t pending_ = 0; // a two-byte command waiting for its parameter, or 0
    bool data_written_ = false;
    bool column_lost_ = false; // past column 127 in page addressing
    bool rmw_column_lost_ = false;
    bool dropped_ = false;
    UnknownHook unknown_;
    mutable Glass glass_;
    mutable Look glass_look_{};
    mutable bool ram_changed_ = true; // since glass_ was worked out
};

// Pictures come as data streams: the device layer gets the way there inline.
inline bool Sh1107::write(std::span<const uint8_t> bytes)
{
    if (reset_held_)
        return false;
    const uint8_t *const p = bytes.data();
    const uint8_t *const end = p + bytes.size();
    if (end - p >= 2) {
        if ((p[0] & 0x80) != 0)
            pairs(p, end);
        else
            run(p, end);
    }
    return true;
}

// Co = 0: every byte after the control byte, up to the stop, is of one kind.
inline void Sh1107::run(const uint8_t *p, const uint8_t *end)
{
    if ((p[0] & 0x40) != 0)
        data(p + 1, end);
    else
        commands(p + 1, end);
}

// Display data, p to end (not empty).
inline void Sh1107::data(const uint8_t *p, const uint8_t *end)
{
    if (column_lost_) {
        dropped_ = true;
        return;
    }
    data_written_ = true;
    ram_changed_ = true;
    if (!regs_.vertical_addressing)
        return data_along_page(p, end);
    // The page advances and wraps; the column stays.
    unsigned page = regs_.page;
    uint8_t *const column = &ram_[regs_.column];
    do {
        column[page * kColumns] = *p;
        page = (page + 1) % kPages;
    } while (++p != end);
    regs_.page = static_cast<uint8_t>(page);
}

} // namespace sim
