#include "oled_update.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

using Mode = Shadow::Mode;

// Where the controller puts the next data byte, as far as is known.
struct At {
    Mode mode = Mode::unknown;
    int page = -1;   // -1: unknown
    int column = -1; // -1: unknown
};

// Data bytes written one after another behind the commands that bring the
// pointer to their first: along a page in page addressing, or down a column
// in vertical addressing, wrapping from page 15 to page 0.
struct Stroke {
    uint8_t page;
    uint8_t column;
    uint8_t length;
    bool vertical;
    uint8_t command_count;
    std::array<uint8_t, 4> commands;
};

// Never more strokes than bytes of RAM, with a column's worth to spare for
// the pieces a mixed plan adds.
constexpr int kMaxStrokes = kPages * kColumns + kColumns;

struct Plan {
    std::array<Stroke, kMaxStrokes> strokes;
    int count = 0;
    At end;
};

// What differs, both ways round: per page a bit per column, per column a bit
// per page.
struct Changes {
    std::array<std::array<uint64_t, 2>, kPages> pages;
    std::array<uint16_t, kColumns> columns;
    bool any;
};

// Room for one planning at a time on a thread: kept, so that a frame
// allocates nothing.
struct Scratch {
    Changes changes;
    Plan burst, pages, columns, mixed;
    uint8_t data[2 * kPages * kColumns]; // a plan's data bytes in the order they go
    uint8_t paired[2 * kMaxStrokes];     // per group of bytes: sent as pairs
    Piece pieces[2 * kMaxStrokes];
};

thread_local Scratch scratch;

// Bytes that are not zero, one bit each: bit k for byte k of a little-endian word.
constexpr uint32_t nonzero_bytes(uint64_t x)
{
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    x &= 0x0101010101010101ull;
    return static_cast<uint32_t>((x * 0x0102040810204080ull) >> 56);
}

uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Image row j is controller column 127 - j; its byte i lies in page i.
void find_changes(const uint8_t *image, const uint8_t *known, Changes &out)
{
    out.pages = {};
    out.any = false;
    for (int j = 0; j < kColumns; j++) {
        const uint8_t *a = image + j * kRowBytes, *b = known + j * kRowBytes;
        const uint64_t lo = load64(a) ^ load64(b), hi = load64(a + 8) ^ load64(b + 8);
        const int c = kColumns - 1 - j;
        if ((lo | hi) == 0) {
            out.columns[static_cast<size_t>(c)] = 0;
            continue;
        }
        const uint16_t m = static_cast<uint16_t>(nonzero_bytes(lo) | nonzero_bytes(hi) << 8);
        out.columns[static_cast<size_t>(c)] = m;
        out.any = true;
        for (uint32_t bits = m; bits != 0; bits &= bits - 1)
            out.pages[static_cast<size_t>(std::countr_zero(bits))][static_cast<size_t>(c >> 6)] |= 1ull << (c & 63);
    }
}

// The commands that make the next data byte land at (page, column) in the
// stroke's addressing mode, given where the pointer stands. Each one the
// controller holds is left out.
uint8_t commands_for(const At &at, bool vertical, int page, int column, std::array<uint8_t, 4> &out)
{
    uint8_t n = 0;
    const Mode mode = vertical ? Mode::vertical : Mode::page;
    if (at.mode != mode)
        out[n++] = vertical ? kVerticalAddressing : kPageAddressing;
    if (at.page != page)
        out[n++] = static_cast<uint8_t>(kPage | page);
    if (at.column < 0 || (at.column & 0x0F) != (column & 0x0F))
        out[n++] = static_cast<uint8_t>(kColumnLow | (column & 0x0F));
    if (at.column < 0 || (at.column >> 4) != (column >> 4))
        out[n++] = static_cast<uint8_t>(kColumnHigh | (column >> 4));
    return n;
}

// In page addressing the column advances with every byte and is unknown once
// a byte has landed at column 127; in vertical addressing the page advances
// and wraps, the column stays.
At after(const Stroke &s)
{
    if (s.vertical)
        return {Mode::vertical, (s.page + s.length) % kPages, s.column};
    const int end = s.column + s.length;
    return {Mode::page, s.page, end < kColumns ? end : -1};
}

// What a group of n bytes of one kind costs at best, on its own: as pairs
// riding in a write, or as a stream.
uint32_t group_bits(const Prices &p, uint32_t n)
{
    const uint32_t stream = p.write + p.stream + n * p.stream_byte;
    return p.pair_byte != 0 ? std::min(stream, n * p.pair_byte) : stream;
}

// What ending a stroke and starting the next costs beyond the bytes: the
// commands and the new data stream.
uint32_t break_bits(const Prices &p, uint32_t commands)
{
    return group_bits(p, commands) + p.write + p.stream;
}

// Adds strokes to a plan, keeping where the pointer stands after the last.
class Planner {
public:
    Planner(const Prices &prices, At at, Plan &plan) : prices_(prices), at_(at), plan_(plan) { plan_.count = 0; }

    // Strokes along page p over the columns set in mask, ascending; two are
    // joined where rewriting the unchanged bytes between them is cheaper than
    // a break.
    void page_strokes(int p, std::array<uint64_t, 2> mask)
    {
        Stroke *open = nullptr;
        for (int half = 0; half < 2; half++) {
            uint64_t m = mask[static_cast<size_t>(half)];
            while (m != 0) {
                const int start = half * 64 + std::countr_zero(m);
                // The run of ones from start; the word's end cuts it, and the
                // next word's run then joins on at no gap.
                const int length = std::countr_one(m >> (start & 63));
                const int end = start + length;
                m = (end & 63) == 0 ? 0 : m & (~0ull << (end & 63));
                if (open && join(start))
                    extend(open, end - open->column);
                else
                    open = add(false, p, start, length);
            }
        }
    }

    // Strokes down column c over the pages set in mask. Where the changes
    // lie on both sides of page 0 the strokes start after the last unchanged
    // page, so that one can wrap from page 15 on to page 0.
    void column_strokes(int c, uint32_t mask)
    {
        if (mask == 0)
            return;
        int start = std::countr_zero(mask);
        if ((mask & 1) && (mask & 0x8000) && mask != 0xFFFF)
            start = (kPages - std::countl_zero(static_cast<uint16_t>(~mask))) % kPages;
        Stroke *open = nullptr;
        int open_end = 0; // where the open stroke ends, counted from start
        for (int k = 0; k < kPages; k++) {
            const int p = (start + k) % kPages;
            if (!(mask >> p & 1))
                continue;
            if (open && static_cast<uint32_t>(k - open_end) * prices_.stream_byte < break_bits(prices_, 1))
                extend(open, open->length + k + 1 - open_end);
            else
                open = add(true, p, c, 1);
            open_end = k + 1;
        }
    }

    const At &at() const { return at_; }

private:
    Stroke *add(bool vertical, int page, int column, int length)
    {
        Stroke &s = plan_.strokes[static_cast<size_t>(plan_.count++)];
        s.page = static_cast<uint8_t>(page);
        s.column = static_cast<uint8_t>(column);
        s.length = static_cast<uint8_t>(length);
        s.vertical = vertical;
        s.command_count = commands_for(at_, vertical, page, column, s.commands);
        at_ = after(s);
        return &s;
    }

    void extend(Stroke *s, int length)
    {
        s->length = static_cast<uint8_t>(length);
        at_ = after(*s);
    }

    // Whether to write on through the unchanged columns up to start, in the
    // page the pointer stands in.
    bool join(int start) const
    {
        const int next = at_.column;
        if (next < 0)
            return false;
        const uint32_t commands = ((next & 0x0F) != (start & 0x0F)) + ((next >> 4) != (start >> 4));
        return static_cast<uint32_t>(start - next) * prices_.stream_byte < break_bits(prices_, commands);
    }

    const Prices &prices_;
    At at_;
    Plan &plan_;
};

// Commands needed to start stroke s from at. A single byte lands the same
// in either addressing mode, so it takes the one in force.
int commands_needed(const At &at, const Stroke &s)
{
    const bool either = s.length == 1 && at.mode != Mode::unknown;
    return (!either && at.mode != (s.vertical ? Mode::vertical : Mode::page)) + (at.page != s.page) +
           (at.column < 0 || (at.column & 0x0F) != (s.column & 0x0F)) +
           (at.column < 0 || (at.column >> 4) != (s.column >> 4));
}

// Few strokes go nearest first, each where the fewest commands bring the
// pointer; then every stroke gets its commands.
constexpr int kOrderedStrokes = 24;

void finish(Plan &plan, At at, bool in_order = false)
{
    const bool reorder = !in_order && plan.count <= kOrderedStrokes;
    for (int i = 0; i < plan.count; i++) {
        if (reorder) {
            int pick = i, fewest = 5;
            for (int k = i; k < plan.count && fewest > 0; k++) {
                const int n = commands_needed(at, plan.strokes[static_cast<size_t>(k)]);
                if (n < fewest) {
                    fewest = n;
                    pick = k;
                }
            }
            std::rotate(&plan.strokes[static_cast<size_t>(i)], &plan.strokes[static_cast<size_t>(pick)],
                        &plan.strokes[static_cast<size_t>(pick)] + 1);
        }
        Stroke &s = plan.strokes[static_cast<size_t>(i)];
        if (s.length == 1 && at.mode != Mode::unknown)
            s.vertical = at.mode == Mode::vertical;
        s.command_count = commands_for(at, s.vertical, s.page, s.column, s.commands);
        at = after(s);
    }
    plan.end = at;
}

// Bit times of a plan, its bytes grouped the cheapest way: every group of
// bytes of one kind goes as pairs in the write that is open, or as a stream
// that ends its write.
uint32_t frame_plan(const Prices &p, const Plan &plan, uint8_t *paired)
{
    constexpr uint32_t kNever = 0x3FFFFFFF;
    // Best cost so far with no write open (the last group a stream), and
    // with a write open that holds pairs only.
    uint32_t closed = 0, open = kNever;
    int g = 0;
    uint8_t from[2 * kMaxStrokes]; // per group: bit 0, the closed state came from open; bit 1, the open one
    auto group = [&](uint32_t n) {
        const uint32_t stream = p.stream + n * p.stream_byte;
        const uint32_t via_closed = closed + p.write + stream, via_open = open + stream;
        uint32_t next_open = kNever;
        uint8_t f = via_open < via_closed ? 1 : 0;
        if (p.pair_byte != 0) {
            const uint32_t pairs = n * p.pair_byte;
            const uint32_t a = closed + p.write + pairs, b = open + pairs;
            next_open = std::min(a, b);
            f = static_cast<uint8_t>(f | (b < a ? 2 : 0));
        }
        closed = std::min(via_closed, via_open);
        open = next_open;
        from[g++] = f;
    };
    for (int i = 0; i < plan.count; i++) {
        const Stroke &s = plan.strokes[static_cast<size_t>(i)];
        if (s.command_count)
            group(s.command_count);
        group(s.length);
    }
    const uint32_t bits = std::min(closed, open);
    if (paired) {
        bool is_open = open < closed;
        for (int k = g - 1; k >= 0; k--) {
            paired[k] = is_open;
            is_open = (from[k] >> (is_open ? 1 : 0)) & 1;
        }
    }
    return bits;
}

// The bytes of the new RAM, in the order the plan writes them.
void gather_data(const Plan &plan, const uint8_t *image, uint8_t *out)
{
    for (int i = 0; i < plan.count; i++) {
        const Stroke &s = plan.strokes[static_cast<size_t>(i)];
        if (s.vertical) {
            const uint8_t *row = image + (kColumns - 1 - s.column) * kRowBytes;
            for (int k = 0; k < s.length; k++)
                *out++ = reverse(row[(s.page + k) % kPages]);
        } else {
            const uint8_t *byte = image + (kColumns - 1 - s.column) * kRowBytes + s.page;
            for (int k = 0; k < s.length; k++, byte -= kRowBytes)
                *out++ = reverse(*byte);
        }
    }
}

void forget_all(Shadow &s)
{
    s.ram_known = false;
    s.mode = Mode::unknown;
    s.page = -1;
    s.column = -1;
}

At at_of(const Shadow &s)
{
    return {s.mode, s.page, s.column};
}

// Every page whole, in page addressing.
void plan_burst(const Prices &p, At at, Plan &plan)
{
    Planner planner(p, at, plan);
    for (int page = 0; page < kPages; page++)
        planner.page_strokes(page, {~0ull, ~0ull});
    finish(plan, at, true);
}

// Page by page, in page addressing.
void plan_pages(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    Planner planner(p, at, plan);
    for (int page = 0; page < kPages; page++)
        if ((ch.pages[static_cast<size_t>(page)][0] | ch.pages[static_cast<size_t>(page)][1]) != 0)
            planner.page_strokes(page, ch.pages[static_cast<size_t>(page)]);
    finish(plan, at);
}

// Column by column, in vertical addressing.
void plan_columns(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    Planner planner(p, at, plan);
    for (int c = 0; c < kColumns; c++)
        planner.column_strokes(c, ch.columns[static_cast<size_t>(c)]);
    finish(plan, at);
}

// Columns whose changes stand alone along their pages go down the column in
// vertical addressing; the rest page by page first.
bool plan_mixed(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    std::array<std::array<uint64_t, 2>, kPages> rest = ch.pages;
    std::array<uint16_t, kColumns> down{};
    bool any = false;
    for (int c = 0; c < kColumns; c++) {
        const uint32_t m = ch.columns[static_cast<size_t>(c)];
        if (std::popcount(m) < 2)
            continue;
        const uint32_t beside = (c > 0 ? ch.columns[static_cast<size_t>(c - 1)] : 0u) |
                                (c < kColumns - 1 ? ch.columns[static_cast<size_t>(c + 1)] : 0u);
        if ((m & beside) != 0)
            continue;
        down[static_cast<size_t>(c)] = static_cast<uint16_t>(m);
        any = true;
        for (uint32_t bits = m; bits != 0; bits &= bits - 1)
            rest[static_cast<size_t>(std::countr_zero(bits))][static_cast<size_t>(c >> 6)] &= ~(1ull << (c & 63));
    }
    if (!any)
        return false;
    Planner planner(p, at, plan);
    for (int page = 0; page < kPages; page++)
        if ((rest[static_cast<size_t>(page)][0] | rest[static_cast<size_t>(page)][1]) != 0)
            planner.page_strokes(page, rest[static_cast<size_t>(page)]);
    for (int c = 0; c < kColumns; c++)
        planner.column_strokes(c, down[static_cast<size_t>(c)]);
    finish(plan, at);
    return true;
}

uint8_t send(Shadow &s, Transport &t, const Plan &plan, const uint8_t *image)
{
    Scratch &sc = scratch;
    frame_plan(t.prices(), plan, sc.paired);
    gather_data(plan, image, sc.data);
    uint8_t last_mode = 0; // the last addressing-mode command sent
    int pieces = 0, group = 0;
    const uint8_t *data = sc.data;
    auto flush = [&] {
        const bool ok = pieces == 0 || t.write({sc.pieces, static_cast<size_t>(pieces)});
        pieces = 0;
        return ok;
    };
    auto piece = [&](const uint8_t *bytes, int n, bool is_data) {
        const bool paired = sc.paired[group++] != 0;
        sc.pieces[pieces++] = {bytes, static_cast<uint16_t>(n), is_data, paired};
        return paired || flush();
    };
    for (int i = 0; i < plan.count; i++) {
        const Stroke &st = plan.strokes[static_cast<size_t>(i)];
        if (st.command_count && (st.commands[0] == kPageAddressing || st.commands[0] == kVerticalAddressing)) {
            last_mode = st.commands[0];
            if (last_mode == kPageAddressing)
                s.page_addressing_sent = true;
        }
        bool ok = st.command_count == 0 || piece(st.commands.data(), st.command_count, false);
        ok = ok && piece(data, st.length, true);
        data += st.length;
        if (!ok) {
            forget_all(s);
            return 1;
        }
    }
    if (!flush()) {
        forget_all(s);
        return 1;
    }
    if (last_mode == kVerticalAddressing)
        s.page_addressing_sent = false;
    std::memcpy(s.image.data(), image, s.image.size());
    s.ram_known = true;
    s.mode = plan.end.mode;
    s.page = static_cast<int8_t>(plan.end.page);
    s.column = static_cast<int16_t>(plan.end.column);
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
    Scratch &sc = scratch;
    const Prices &p = bus.prices();
    const At at = at_of(shadow);
    plan_burst(p, at, sc.burst);
    if (whole || !shadow.ram_known)
        return send(shadow, bus, sc.burst, image);
    Changes &ch = sc.changes;
    find_changes(image, shadow.image.data(), ch);
    if (!ch.any)
        return 0;
    // The cheapest of page by page, column by column, both, and the burst.
    const Plan *best = &sc.burst;
    uint32_t best_bits = frame_plan(p, sc.burst, nullptr);
    auto consider = [&](const Plan &candidate) {
        const uint32_t bits = frame_plan(p, candidate, nullptr);
        if (bits < best_bits) {
            best_bits = bits;
            best = &candidate;
        }
    };
    plan_pages(p, at, ch, sc.pages);
    consider(sc.pages);
    bool down_a_column = false;
    for (uint16_t m : ch.columns)
        down_a_column = down_a_column || std::popcount(m) >= 2;
    if (down_a_column) {
        plan_columns(p, at, ch, sc.columns);
        consider(sc.columns);
        if (plan_mixed(p, at, ch, sc.mixed))
            consider(sc.mixed);
    }
    return send(shadow, bus, *best, image);
}

uint8_t command(Shadow &shadow, Transport &bus, std::span<const uint8_t> commands)
{
    if (bus.send_commands(commands))
        return 0;
    forget_all(shadow);
    return 1;
}

void leave_page_addressing(Shadow &shadow, Transport &bus)
{
    if (!shadow.page_addressing_sent)
        return;
    const uint8_t vertical[] = {kVerticalAddressing};
    if (bus.send_commands(vertical)) {
        shadow.page_addressing_sent = false;
        shadow.mode = Mode::vertical;
    }
}

void forget(Shadow &shadow, bool vertical_sent)
{
    forget_all(shadow);
    if (vertical_sent)
        shadow.page_addressing_sent = false;
}

} // namespace oled
