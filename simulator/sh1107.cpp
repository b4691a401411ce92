/*
 * Decodes the bytes sent to the controller into registers and RAM, and works out the glass from
 * them. I2C writes arrive through run or pairs and serial bytes through serial_byte; both ways end
 * in the same command and data methods. Those share the page and column registers, the pending
 * command and the lost-column flag, all of which last from one transaction to the next. Nothing is
 * drawn as bytes arrive: glass() builds the picture on request and keeps it until the RAM, the
 * wiring or a register in Look changes.
 */
#include "sh1107.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// The eight lit values of a RAM byte, bit 0 first or bit 7 first.
using Spread = std::array<std::array<uint8_t, 8>, 256>;
// Byte 0x01 lights entry 0 when bit 0 comes first and entry 7 otherwise. Worked out at compile
// time, so glass() can copy eight pixels at once.
constexpr Spread spread_bits(bool bit0_first)
{
    Spread s{};
    for (int b = 0; b < 256; b++)
        for (int k = 0; k < 8; k++)
            s[static_cast<size_t>(b)][static_cast<size_t>(bit0_first ? k : 7 - k)] = static_cast<uint8_t>((b >> k) & 1);
    return s;
}
constexpr Spread kBitsForward = spread_bits(true);
constexpr Spread kBitsBackward = spread_bits(false);

// Keep in step with the first switch in command(): a command listed here without a case there has
// its parameter swallowed without effect.
bool takes_parameter(uint8_t command)
{
    switch (command) {
    case 0x81: case 0xA8: case 0xAD: case 0xD3: case 0xD5: case 0xD9: case 0xDB: case 0xDC:
        return true;
    default:
        return false;
    }
}

} // namespace

Sh1107::Sh1107() = default;

void Sh1107::set_reset(bool held)
{
    // Everything is cleared when reset begins; releasing it just lifts the flag. A command still
    // waiting for its parameter is forgotten too.
    reset_held_ = held;
    if (held) {
        regs_ = Registers{};
        pending_ = 0;
        column_lost_ = false;
    }
}

// The column advances, up to 127.
void Sh1107::data_along_page(const uint8_t *p, const uint8_t *end)
{
    do {
        set_ram(regs_.page, regs_.column, *p);
        // The byte for column 127 still lands; what follows is lost. Three bytes from column 126
        // fill 126 and 127, and the third counts as dropped.
        if (regs_.column == kColumns - 1) {
            column_lost_ = true;
            if (p + 1 != end)
                dropped_ = true;
            return;
        }
        regs_.column++;
    } while (++p != end);
}

// Co = 1: a control byte, one byte, then another control byte.
void Sh1107::pairs(const uint8_t *p, const uint8_t *end)
{
    for (; end - p >= 2; p += 2) {
        // Co = 0 ends the pairs, and run takes the rest with this control byte. So 80 AF 40 FF FF
        // is the command AF, then two data bytes. A lone last byte is ignored.
        if ((p[0] & 0x80) == 0)
            return run(p, end);
        if ((p[0] & 0x40) != 0)
            data(p + 1, p + 2);
        else
            command(p[1]);
    }
}

void Sh1107::serial_byte(uint8_t byte, bool is_data)
{
    // command and data do not look at the reset themselves, so each way in has to, as write does.
    if (reset_held_)
        return;
    if (is_data)
        data(byte);
    else
        command(byte);
}

void Sh1107::commands(const uint8_t *p, const uint8_t *end)
{
    for (; p != end; p++)
        command(*p);
}

void Sh1107::data(uint8_t byte)
{
    data(&byte, &byte + 1);
}

void Sh1107::command(uint8_t b)
{
    // Has to come before any decoding: after 0x81 the byte 0xAF is a contrast, not display on. The
    // parameter may come in a later transaction.
    if (pending_ != 0) {
        const uint8_t cmd = pending_;
        pending_ = 0;
        switch (cmd) {
        case 0x81: regs_.contrast = b; break;
        case 0xA8: regs_.multiplex = b & 0x7F; break;
        case 0xAD: regs_.dcdc = b; break;
        case 0xD3: regs_.offset = b & 0x7F; break;
        case 0xD5: regs_.clock = b; break;
        case 0xD9: regs_.precharge = b; break;
        case 0xDB: regs_.vcom = b; break;
        case 0xDC: regs_.start_line = b & 0x7F; break;
        default: break;
        }
        return;
    }
    if (takes_parameter(b)) {
        pending_ = b;
        return;
    }
    // The column is set in two halves, each keeping the other: 0x05 then 0x12 gives 0x25, column
    // 37. Either half makes the column known again.
    if (b <= 0x0F) {
        regs_.column = static_cast<uint8_t>((regs_.column & 0x70) | b);
        column_lost_ = false;
    } else if (b <= 0x17) {
        regs_.column = static_cast<uint8_t>((regs_.column & 0x0F) | ((b & 0x07) << 4));
        column_lost_ = false;
    } else if (b >= 0xB0 && b <= 0xBF) {
        // Setting the page leaves column_lost_ alone, so data stays lost until a column command
        // comes.
        regs_.page = b & 0x0F;
    } else {
        switch (b) {
        case 0x20: regs_.vertical_addressing = false; break;
        case 0x21: regs_.vertical_addressing = true; break;
        case 0xA0: regs_.segment_remap = false; break;
        case 0xA1: regs_.segment_remap = true; break;
        case 0xA4: regs_.entire_on = false; break;
        case 0xA5: regs_.entire_on = true; break;
        case 0xA6: regs_.reverse = false; break;
        case 0xA7: regs_.reverse = true; break;
        case 0xAE: regs_.display_on = false; break;
        case 0xAF: regs_.display_on = true; break;
        case 0xC0: regs_.com_reversed = false; break;
        case 0xC8: regs_.com_reversed = true; break;
        case 0xE0:
            regs_.rmw = true;
            regs_.rmw_column = regs_.column;
            regs_.rmw_page = regs_.page;
            rmw_column_lost_ = column_lost_;
            break;
        case 0xEE:
            if (regs_.rmw) {
                regs_.rmw = false;
                regs_.column = regs_.rmw_column;
                regs_.page = regs_.rmw_page;
                column_lost_ = rmw_column_lost_;
            }
            break;
        case 0xE3: break; // NOP
        default:
            // Calling an empty std::function would throw, and the hook is optional.
            if (unknown_)
                unknown_(b);
            break;
        }
    }
}

Sh1107::Look Sh1107::look_of(const Registers &r)
{
    // The order has to follow the fields of Look. A register that shapes the picture but is left
    // out here would let glass() return an outdated one.
    return {r.display_on, r.segment_remap, r.com_reversed, r.entire_on, r.reverse,
            r.contrast,   r.multiplex,     r.offset,       r.start_line};
}

const Glass &Sh1107::glass() const
{
    const Look look = look_of(regs_);
    if (!ram_changed_ && look == glass_look_)
        return glass_;
    ram_changed_ = false;
    glass_look_ = look;
    Glass &g = glass_;
    g.contrast = regs_.contrast;
    g.lit.fill(0);
    if (!regs_.display_on)
        return g;
    // A RAM byte holds eight rows of one column; rows run right to left
    // across the glass, left to right when the segments are re-mapped.
    const auto &spread = regs_.segment_remap ? kBitsForward : kBitsBackward;
    // Force is applied after flip, so entire_on lights every driven pixel even when reverse is
    // set.
    const uint8_t flip = regs_.reverse ? 0xFF : 0x00;
    const uint8_t force = regs_.entire_on ? 0xFF : 0x00;
    const int lines = regs_.multiplex + 1;
    for (int sy = 0; sy < Glass::kSize; sy++) {
        // The common line wired to glass row sy; the scan direction decides
        // which row of the scan drives it, the offset where the start line
        // lands.
        const int wired = wiring_.mirror_y ? (wiring_.com + 127 - sy) % 128 : (wiring_.com + sy) % 128;
        const int com = regs_.com_reversed ? 127 - wired : wired;
        const int line = (com - regs_.offset + 128) % 128;
        if (line >= lines)
            continue; // not driven: stays dark
        const int column = (regs_.start_line + line) % 128;
        uint8_t *row = &g.lit[static_cast<size_t>(sy * Glass::kSize)];
        for (int page = 0; page < kPages; page++) {
            const uint8_t bits = static_cast<uint8_t>((ram(page, column) ^ flip) | force);
            // Without re-mapping page 0 goes to the right-hand end, its bit 0 outermost; with it,
            // to the left.
            const int x = regs_.segment_remap ? page * 8 : Glass::kSize - 8 - page * 8;
            std::memcpy(row + x, spread[bits].data(), 8);
        }
        if (wiring_.mirror_x)
            std::reverse(row, row + Glass::kSize);
    }
    return g;
}

} // namespace sim
