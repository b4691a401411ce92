#include "sh1107.h"

namespace sim {

namespace {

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
    reset_held_ = held;
    if (held) {
        regs_ = Registers{};
        pending_ = 0;
        column_lost_ = false;
    }
}

bool Sh1107::write(std::span<const uint8_t> bytes)
{
    if (reset_held_)
        return false;
    bool expect_control = true;
    bool is_data = false;
    bool stream = false;
    for (uint8_t b : bytes) {
        if (expect_control) {
            stream = (b & 0x80) == 0;
            is_data = (b & 0x40) != 0;
            expect_control = false;
            continue;
        }
        if (is_data)
            data(b);
        else
            command(b);
        if (!stream)
            expect_control = true;
    }
    return true;
}

bool Sh1107::take_data_written()
{
    const bool written = data_written_;
    data_written_ = false;
    return written;
}

bool Sh1107::take_data_dropped()
{
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped;
}

void Sh1107::data(uint8_t byte)
{
    if (column_lost_) {
        dropped_ = true;
        return;
    }
    set_ram(regs_.page, regs_.column, byte);
    data_written_ = true;
    if (regs_.vertical_addressing)
        regs_.page = static_cast<uint8_t>((regs_.page + 1) % kPages);
    else if (regs_.column == kColumns - 1)
        column_lost_ = true;
    else
        regs_.column++;
}

void Sh1107::command(uint8_t b)
{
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
    if (b <= 0x0F) {
        regs_.column = static_cast<uint8_t>((regs_.column & 0x70) | b);
        column_lost_ = false;
    } else if (b <= 0x17) {
        regs_.column = static_cast<uint8_t>((regs_.column & 0x0F) | ((b & 0x07) << 4));
        column_lost_ = false;
    } else if (b >= 0xB0 && b <= 0xBF) {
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
            if (unknown_)
                unknown_(b);
            break;
        }
    }
}

Glass Sh1107::glass() const
{
    Glass g;
    g.contrast = regs_.contrast;
    if (!regs_.display_on)
        return g;
    const int lines = regs_.multiplex + 1;
    for (int sy = 0; sy < Glass::kSize; sy++) {
        // Physical common line sy; the scan direction decides which row of the
        // scan drives it, the offset where the start line lands.
        const int com = regs_.com_reversed ? 127 - sy : sy;
        const int line = (com - regs_.offset + 128) % 128;
        if (line >= lines)
            continue; // not driven: stays dark
        const int column = (regs_.start_line + line) % 128;
        for (int sx = 0; sx < Glass::kSize; sx++) {
            const int segment = 127 - sx;
            const int row = regs_.segment_remap ? 127 - segment : segment;
            bool on = (ram(row / 8, column) >> (row % 8)) & 1;
            if (regs_.reverse)
                on = !on;
            if (regs_.entire_on)
                on = true;
            g.lit[static_cast<size_t>(sy * Glass::kSize + sx)] = on ? 1 : 0;
        }
    }
    return g;
}

} // namespace sim
