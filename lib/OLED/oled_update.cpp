#include "oled_update.h"

#include <algorithm>
#include <array>
#include <vector>

#include "oled_bits.h"
#include "oled_transport.h"

namespace oled {

namespace {

constexpr int kPages = 16;
constexpr int kColumns = 128;
constexpr int kRowBytes = kPages; // bytes of an image row: one per page

constexpr uint8_t kPageAddressing = 0x20;
constexpr uint8_t kVerticalAddressing = 0x21;
constexpr uint8_t kPage = 0xB0;
constexpr uint8_t kColumnLow = 0x00;
constexpr uint8_t kColumnHigh = 0x10;

// Display RAM in the controller's order: page p, column c at p * 128 + c.
using Ram = std::array<uint8_t, kPages * kColumns>;

// Where the controller puts the next data byte, as far as is known.
struct Pointer {
    bool page_addressing = false;
    int page = -1;   // -1: unknown
    int column = -1; // -1: unknown, as after data at column 127
};

// Data for columns start .. start + length - 1 of a page, behind the
// commands that bring the pointer there.
struct Run {
    uint8_t page = 0;
    uint8_t start = 0;
    uint8_t length = 0;
    uint8_t command_count = 0;
    std::array<uint8_t, 4> commands{};
};

struct Plan {
    std::vector<Run> runs;
    uint32_t bits = 0;
};

// The commands that make the next data byte land at (page, column), given
// where the pointer stands. Each one the controller holds is left out.
uint8_t commands_for(const Pointer &at, int page, int column, std::array<uint8_t, 4> &out)
{
    uint8_t n = 0;
    if (!at.page_addressing)
        out[n++] = kPageAddressing;
    if (at.page != page)
        out[n++] = static_cast<uint8_t>(kPage | page);
    if (at.column < 0 || (at.column & 0x0F) != (column & 0x0F))
        out[n++] = static_cast<uint8_t>(kColumnLow | (column & 0x0F));
    if (at.column < 0 || (at.column >> 4) != (column >> 4))
        out[n++] = static_cast<uint8_t>(kColumnHigh | (column >> 4));
    return n;
}

// The pointer after a run: the column advances with every byte and is
// unknown once a byte has landed at column 127.
Pointer after(const Run &run)
{
    const int end = run.start + run.length;
    return {true, run.page, end < kColumns ? end : -1};
}

// Image row j goes to column 127 - j; its byte i to page i.
void to_controller_order(const uint8_t *image, Ram &frame)
{
    for (int c = 0; c < kColumns; c++) {
        const uint8_t *row = image + (kColumns - 1 - c) * kRowBytes;
        for (int p = 0; p < kPages; p++)
            frame[static_cast<size_t>(p * kColumns + c)] = reverse(row[p]);
    }
}

// The runs that bring the RAM from what is known to frame: per page the
// stretches of changed columns (all of it when whole), two joined when the
// unchanged bytes between them cost fewer bit times than ending the write and
// starting the next with its commands.
Pointer pointer_of(const Shadow &s)
{
    return {s.mode == Shadow::Mode::page, s.page, s.column};
}

void plan(const Transport &t, const Shadow &shadow, const Ram &known_ram, const Ram &frame, bool whole, Plan &out)
{
    out.runs.clear();
    out.bits = 0;
    Pointer at = pointer_of(shadow);
    for (int p = 0; p < kPages; p++) {
        const uint8_t *want = &frame[static_cast<size_t>(p * kColumns)];
        const uint8_t *have = &known_ram[static_cast<size_t>(p * kColumns)];
        Run *open = nullptr; // the last run of this page
        for (int c = 0; c < kColumns;) {
            if (!whole) {
                while (c < kColumns && want[c] == have[c])
                    c++;
                if (c == kColumns)
                    break;
            }
            int end = whole ? kColumns : c + 1;
            while (end < kColumns && want[end] != have[end])
                end++;
            Run next;
            next.page = static_cast<uint8_t>(p);
            next.start = static_cast<uint8_t>(c);
            next.length = static_cast<uint8_t>(end - c);
            next.command_count = commands_for(at, p, c, next.commands);
            if (open) {
                const size_t joined = static_cast<size_t>(end - open->start);
                if (t.cost(open->command_count, joined) <
                    t.cost(open->command_count, open->length) + t.cost(next.command_count, next.length)) {
                    open->length = static_cast<uint8_t>(joined);
                    at = after(*open);
                    c = end;
                    continue;
                }
            }
            out.runs.push_back(next);
            open = &out.runs.back();
            at = after(next);
            c = end;
        }
    }
    for (const Run &r : out.runs)
        out.bits += t.cost(r.command_count, r.length);
}

void forget_all(Shadow &s)
{
    s.ram_known = false;
    s.mode = Shadow::Mode::unknown;
    s.page = -1;
    s.column = -1;
}

uint8_t send(Shadow &s, Transport &t, const Plan &plan, const Ram &frame, const uint8_t *image)
{
    for (const Run &r : plan.runs) {
        if (s.mode != Shadow::Mode::page)
            s.page_addressing_sent = true;
        if (!t.send({r.commands.data(), r.command_count},
                    {&frame[static_cast<size_t>(r.page * kColumns + r.start)], r.length})) {
            forget_all(s);
            return 1;
        }
        const Pointer at = after(r);
        s.mode = Shadow::Mode::page;
        s.page = static_cast<int8_t>(at.page);
        s.column = static_cast<int16_t>(at.column);
    }
    std::copy(image, image + s.image.size(), s.image.begin());
    s.ram_known = true;
    return 0;
}

} // namespace

Shadow &part_shadow()
{
    static Shadow shadow;
    return shadow;
}

uint8_t update(Shadow &shadow, Transport &bus, const uint8_t *image, bool whole)
{
    Ram frame, known_ram{};
    Plan changed, every;
    to_controller_order(image, frame);
    whole = whole || !shadow.ram_known;
    plan(bus, shadow, known_ram, frame, true, every);
    if (whole)
        return send(shadow, bus, every, frame, image);
    // Never more than the whole frame costs.
    to_controller_order(shadow.image.data(), known_ram);
    plan(bus, shadow, known_ram, frame, false, changed);
    return send(shadow, bus, changed.bits <= every.bits ? changed : every, frame, image);
}

uint8_t command(Shadow &shadow, Transport &bus, std::span<const uint8_t> commands)
{
    if (bus.send(commands, {}))
        return 0;
    forget_all(shadow);
    return 1;
}

void leave_page_addressing(Shadow &shadow, Transport &bus)
{
    if (!shadow.page_addressing_sent)
        return;
    const uint8_t vertical[] = {kVerticalAddressing};
    if (bus.send(vertical, {})) {
        shadow.page_addressing_sent = false;
        shadow.mode = Shadow::Mode::vertical;
    }
}

void forget(Shadow &shadow, bool vertical_sent)
{
    forget_all(shadow);
    if (vertical_sent)
        shadow.page_addressing_sent = false;
}

} // namespace oled
