#include "oled_update.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "oled_bits.h"
#include "oled_transport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr uint32_t kNever = 0x3FFFFFFF;

// A plan, and as it grows the cheapest grouping of its bytes: every group of
// bytes of one kind goes as pairs in the write that is open, or as a stream
// that ends its write.
struct Plan {
    std::array<Stroke, kMaxStrokes> strokes;
    int count = 0;
    At end;
    // Best bit times so far with no write open (the last group a stream),
    // and with a write open that holds pairs only.
    uint32_t closed = 0, open = kNever;
    int groups = 0;
    // Per group: bit 0, the best closed state came from the open one; bit 1,
    // the best open state did.
    std::array<uint8_t, 2 * kMaxStrokes> from;

    // Set where the grouping was chosen with the strokes' modes: from then
    // holds each group's choice itself.
    bool fixed = false;

    void restart()
    {
        count = groups = 0;
        closed = 0;
        open = kNever;
        fixed = false;
    }

    void group(const Prices &p, uint32_t n)
    {
        const uint32_t stream = p.stream + n * p.stream_byte;
        const uint32_t via_closed = closed + p.write + stream, via_open = open + stream;
        uint8_t f = via_open < via_closed ? 1 : 0;
        uint32_t next_open = kNever;
        if (p.pair_byte != 0) {
            const uint32_t pairs = n * p.pair_byte;
            const uint32_t a = closed + p.write + pairs, b = open + pairs;
            next_open = std::min(a, b);
            f = static_cast<uint8_t>(f | (b < a ? 2 : 0));
        }
        closed = std::min(via_closed, via_open);
        open = next_open;
        from[static_cast<size_t>(groups++)] = f;
    }

    uint32_t bits() const { return std::min(closed, open); }

    // Per group, whether it goes as pairs.
    void grouping(uint8_t *paired) const
    {
        if (fixed) {
            std::copy(from.begin(), from.begin() + groups, paired);
            return;
        }
        bool is_open = open < closed;
        for (int k = groups - 1; k >= 0; k--) {
            paired[k] = is_open;
            is_open = (from[static_cast<size_t>(k)] >> (is_open ? 1 : 0)) & 1;
        }
    }
};

// What differs, both ways round: per page a bit per column, per column a bit
// per page.
struct Changes {
    std::array<std::array<uint64_t, 2>, kPages> pages;
    std::array<uint16_t, kColumns> columns;
    std::array<uint8_t, kPages> page_runs; // runs of changed columns in each page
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
[[maybe_unused]] constexpr uint32_t nonzero_bytes(uint64_t x)
{
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    x &= 0x0101010101010101ull;
    return static_cast<uint32_t>((x * 0x0102040810204080ull) >> 56);
}

[[maybe_unused]] uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// An 8 x 8 matrix of bits, byte r holding row r, turned so that byte c
// holds what was bit c of every row.
[[maybe_unused]] constexpr uint64_t transpose8(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// Image row j is controller column 127 - j; its byte i lies in page i.
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Sixteen bytes at a time: a row's comparison is a vector of 0 or all ones
// per page, and eight rows' comparisons, each masked to a bit of its own, OR
// into one vector whose byte i is page i's changes over those eight columns.
// A page's 128 columns are 16 such bytes, column c in byte c / 8 (the words
// are little-endian), so each block of eight rows fills one byte of every page.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

Bytes16 load16(const uint8_t *p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bit k set where byte k of the 0 / all-ones vector e is all ones.
uint32_t lanes(Bytes16 e)
{
#if defined(__SSE2__)
    using Chars16 = char __attribute__((vector_size(16)));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars16>(e)));
#else
    uint64_t half[2];
    std::memcpy(half, &e, sizeof half);
    return nonzero_bytes(half[0]) | nonzero_bytes(half[1]) << 8;
#endif
}

// Row k of a block's bit, 0x80 >> k, in every byte.
constexpr Bytes16 splat(uint8_t b)
{
    return Bytes16{b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b};
}
constexpr Bytes16 kRowBit[8] = {splat(0x80), splat(0x40), splat(0x20), splat(0x10),
                                splat(0x08), splat(0x04), splat(0x02), splat(0x01)};

void find_changes(const uint8_t *image, const uint8_t *known, Changes &out)
{
    Bytes16 blocks[kColumns / 8]; // vector 15 - b: rows 8 * b to 8 * b + 7
    Bytes16 any = {};
    for (int block = 0; block < kColumns / 8; block++) {
        // Row 8 * block + k is column 127 - 8 * block - k: bit 7 - k of
        // byte 15 - block.
        Bytes16 v = {};
        for (int k = 0; k < 8; k++) {
            const int j = block * 8 + k;
            const Bytes16 changed = load16(image + j * kRowBytes) != load16(known + j * kRowBytes);
            out.columns[static_cast<size_t>(kColumns - 1 - j)] = static_cast<uint16_t>(lanes(changed));
            v |= changed & kRowBit[k];
        }
        any |= v;
        blocks[kColumns / 8 - 1 - block] = v;
    }
    // Byte i of every page from vector i: the 16 x 16 bytes turned about
    // their diagonal.
#if defined(__SSE2__)
    // Four rounds of interleaving vector i with vector i + 8 turn them.
    __m128i a[kPages];
    std::memcpy(a, blocks, sizeof a);
    for (int round = 0; round < 4; round++) {
        __m128i b[kPages];
        for (int i = 0; i < kPages / 2; i++) {
            b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
            b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
        }
        std::memcpy(a, b, sizeof a);
    }
    static_assert(sizeof a == sizeof out.pages);
    std::memcpy(out.pages.data(), a, sizeof a);
#else
    uint8_t pages[kPages][kColumns / 8];
    for (int page = 0; page < kPages; page++)
        for (int i = 0; i < kColumns / 8; i++)
            pages[page][i] = blocks[i][page];
    static_assert(sizeof pages == sizeof out.pages);
    std::memcpy(out.pages.data(), pages, sizeof pages);
#endif
    uint64_t seen[2];
    std::memcpy(seen, &any, sizeof seen);
    out.any = (seen[0] | seen[1]) != 0;
}
#else
// Eight rows at a time, the changed bytes of each page become a byte of that
// page's columns at once.
void find_changes(const uint8_t *image, const uint8_t *known, Changes &out)
{
    out.pages = {};
    out.any = false;
    for (int block = 0; block < kColumns / 8; block++) {
        // Byte 7 - k: which pages changed in row 8 * block + k, so that bit
        // m of a page's byte is column 120 - 8 * block + m.
        uint64_t low = 0, high = 0;
        for (int k = 0; k < 8; k++) {
            const int j = block * 8 + k;
            const uint8_t *a = image + j * kRowBytes, *b = known + j * kRowBytes;
            const uint64_t lo = load64(a) ^ load64(b), hi = load64(a + 8) ^ load64(b + 8);
            uint32_t m = 0;
            if ((lo | hi) != 0) {
                const uint32_t l = nonzero_bytes(lo), h = nonzero_bytes(hi);
                m = l | h << 8;
                low |= static_cast<uint64_t>(l) << (8 * (7 - k));
                high |= static_cast<uint64_t>(h) << (8 * (7 - k));
            }
            out.columns[static_cast<size_t>(kColumns - 1 - j)] = static_cast<uint16_t>(m);
        }
        if ((low | high) == 0)
            continue;
        out.any = true;
        const int first = kColumns - 8 - 8 * block;
        const size_t word = static_cast<size_t>(first >> 6);
        const int shift = first & 63;
        for (int half = 0; half < 2; half++) {
            uint64_t t = transpose8(half ? high : low);
            for (int page = half * 8; t != 0; page++, t >>= 8)
                out.pages[static_cast<size_t>(page)][word] |= (t & 0xFF) << shift;
        }
    }
}

#endif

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

// A page's 128 columns as two words, shifted towards higher columns or
// lower ones.
using Columns = std::array<uint64_t, 2>;

Columns up(const Columns &m, int k)
{
    return {m[0] << k, m[1] << k | m[0] >> (64 - k)};
}

Columns down(const Columns &m, int k)
{
    return {m[0] >> k | m[1] << (64 - k), m[1] >> k};
}

// Fills gaps of at most g columns between set ones: each run grown by g
// towards higher columns, then shrunk back by as much (a morphological
// closing), and the ones themselves kept. Near column 127 a gap may stay
// open; the joining of runs still sees it.
Columns close_gaps(Columns m, int g)
{
    Columns grown = m;
    for (int k = 1; k <= g; k++) {
        const Columns s = up(m, k);
        grown = {grown[0] | s[0], grown[1] | s[1]};
    }
    Columns out = grown;
    for (int k = 1; k <= g; k++) {
        const Columns s = down(grown, k);
        out = {out[0] & s[0], out[1] & s[1]};
    }
    return {out[0] | m[0], out[1] | m[1]};
}

// Commands needed to start stroke s from at.
int commands_needed(const At &at, const Stroke &s)
{
    return (at.mode != (s.vertical ? Mode::vertical : Mode::page)) + (at.page != s.page) +
           (at.column < 0 || (at.column & 0x0F) != (s.column & 0x0F)) +
           (at.column < 0 || (at.column >> 4) != (s.column >> 4));
}

// Plans of few strokes take them nearest first; of a handful, from the
// best first one.
constexpr int kOrderedStrokes = 24;
constexpr int kTriedFirsts = 8;
constexpr int kWeighedOrders = 6;

// A single byte lands the same in either addressing mode, but leaves the
// pointer a column on in one and a page on in the other, and a switch of
// mode may cost less than the page or column command it saves, in a
// stream of commands where a pair would have been dear. For few strokes
// in their order (the plan chosen): each single byte's mode and every group's framing
// chosen together, by bit times (a shortest path over the strokes, with
// the mode in force and whether a write of pairs is open as the state).
// The bits of strokes (n of them, no more than kOrderedStrokes) so
// chosen; where apply_to is given and they beat its grouping, the plan
// (whose strokes they are) takes the choice.
uint32_t mode_dp(const Prices &prices_, const At &start_, Stroke *strokes, int n, Plan *apply_to)
{
    struct Best {
        uint32_t bits;
        uint8_t mode, framing; // of the state before
        uint8_t command_pairs, data_pairs;
    };
    // [stroke][2 * vertical + open]; only the rows of these strokes set, as
    // this runs for every order weighed.
    std::array<std::array<Best, 4>, kOrderedStrokes + 1> best;
    for (int i = 0; i <= n; i++)
        best[static_cast<size_t>(i)].fill({kNever, 0, 0, 0, 0});
    best[0][0].bits = 0; // the start: no write open
    auto pointer_before = [&](int i, int state) {
        if (i == 0)
            return start_;
        Stroke s = strokes[i - 1];
        s.vertical = state >= 2;
        return after(s);
    };
    auto framed = [&](uint32_t n_bytes, bool was_open, bool pairs, uint32_t &bits) {
        if (n_bytes == 0)
            return was_open;
        if (pairs) {
            bits += (was_open ? 0 : prices_.write) + n_bytes * prices_.pair_byte;
            return true;
        }
        bits += (was_open ? 0 : prices_.write) + prices_.stream + n_bytes * prices_.stream_byte;
        return false;
    };
    for (int i = 0; i < n; i++) {
        const Stroke &s = strokes[i];
        for (int state = 0; state < 4; state++) {
            const Best &b = best[static_cast<size_t>(i)][static_cast<size_t>(state)];
            if (b.bits == kNever || (i == 0 && state != 0))
                continue;
            const At at = pointer_before(i, state);
            for (int vertical = 0; vertical < 2; vertical++) {
                if (s.length > 1 && vertical != s.vertical)
                    continue;
                std::array<uint8_t, 4> unused;
                const uint32_t commands = commands_for(at, vertical != 0, s.page, s.column, unused);
                for (int cp = 0; cp < 2; cp++)
                    for (int dp = 0; dp < 2; dp++) {
                        if ((cp || dp) && prices_.pair_byte == 0)
                            continue;
                        if (cp && commands == 0)
                            continue;
                        uint32_t bits = b.bits;
                        bool open = framed(commands, (state & 1) != 0, cp != 0, bits);
                        open = framed(s.length, open, dp != 0, bits);
                        Best &next = best[static_cast<size_t>(i + 1)][static_cast<size_t>(2 * vertical + open)];
                        if (bits < next.bits)
                            next = {bits, static_cast<uint8_t>(state >> 1), static_cast<uint8_t>(state & 1),
                                    static_cast<uint8_t>(cp), static_cast<uint8_t>(dp)};
                    }
            }
        }
    }
    int state = 0;
    for (int k = 1; k < 4; k++)
        if (best[static_cast<size_t>(n)][static_cast<size_t>(k)].bits <
            best[static_cast<size_t>(n)][static_cast<size_t>(state)].bits)
            state = k;
    const uint32_t total = best[static_cast<size_t>(n)][static_cast<size_t>(state)].bits;
    if (apply_to == nullptr || total >= apply_to->bits())
        return total; // only asked, or no better than the grouping already made
    Plan &plan_ = *apply_to;
    // Back from the end: each stroke's mode, then its commands and groups.
    std::array<uint8_t, kOrderedStrokes> command_pairs, data_pairs;
    for (int i = n; i > 0; i--) {
        const Best &b = best[static_cast<size_t>(i)][static_cast<size_t>(state)];
        strokes[i - 1].vertical = state >= 2;
        command_pairs[static_cast<size_t>(i - 1)] = b.command_pairs;
        data_pairs[static_cast<size_t>(i - 1)] = b.data_pairs;
        state = 2 * b.mode + b.framing;
    }
    plan_.groups = 0;
    At at = start_;
    for (int i = 0; i < n; i++) {
        Stroke &s = strokes[i];
        s.command_count = commands_for(at, s.vertical, s.page, s.column, s.commands);
        if (s.command_count)
            plan_.from[static_cast<size_t>(plan_.groups++)] = command_pairs[static_cast<size_t>(i)];
        plan_.from[static_cast<size_t>(plan_.groups++)] = data_pairs[static_cast<size_t>(i)];
        at = after(s);
    }
    plan_.end = at;
    plan_.fixed = true;
    plan_.closed = total;
    plan_.open = kNever;
    return total;
}

void choose_modes(const Prices &prices, const At &start, Plan &plan)
{
    mode_dp(prices, start, plan.strokes.data(), plan.count, &plan);
}

// Adds strokes to a plan. A stroke is open while it may still grow; once
// closed it gets its commands from where the last left the pointer, and its
// bytes their grouping.
class Planner {
public:
    Planner(const Prices &prices, At at, Plan &plan, bool in_order = false)
        : prices_(prices), start_(at), at_(at), plan_(plan), in_order_(in_order)
    {
        plan_.restart();
        while (short_gap_ < 32 && (short_gap_ + 1) * prices_.stream_byte < break_bits(prices_, 1))
            short_gap_++;
    }

    // Strokes along page p over the columns set in mask, ascending; two are
    // joined where rewriting the unchanged bytes between them is cheaper than
    // a break. Gaps short enough to join whatever commands a break needs are
    // filled first, all at once.
    void page_strokes(int p, std::array<uint64_t, 2> mask, int runs = kColumns)
    {
        if (runs > 3)
            mask = close_gaps(mask, short_gap_);
        bool mine = false; // the open stroke is in this page
        for (int half = 0; half < 2; half++) {
            uint64_t m = mask[static_cast<size_t>(half)];
            while (m != 0) {
                const int start = half * 64 + std::countr_zero(m);
                // The run of ones from start; the word's end cuts it, and the
                // next word's run then joins on at no gap.
                const int length = std::countr_one(m >> (start & 63));
                const int end = start + length;
                m = (end & 63) == 0 ? 0 : m & (~0ull << (end & 63));
                if (mine && join(start)) {
                    open_->length = static_cast<uint8_t>(end - open_->column);
                } else {
                    add(false, p, start, length);
                    mine = true;
                }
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
        // Bit k: page start + k, wrapping.
        uint32_t r = ((mask >> start) | (mask << (kPages - start))) & 0xFFFF;
        int open_end = -1; // past the open stroke of this column, counted from start
        while (r != 0) {
            const int k = std::countr_zero(r);
            const int length = std::countr_one(r >> k);
            if (open_end >= 0 && static_cast<uint32_t>(k - open_end) * prices_.stream_byte < break_bits(prices_, 1))
                open_->length = static_cast<uint8_t>(open_->length + k + length - open_end);
            else
                add(true, (start + k) % kPages, c, length);
            open_end = k + length;
            r &= open_end >= kPages ? 0u : ~0u << open_end;
        }
    }

    // Closes the last stroke; few strokes are put nearest first.
    void done()
    {
        close();
        if (!in_order_ && plan_.count > 1 && plan_.count <= kOrderedStrokes)
            reorder();
        plan_.end = at_;
        // A handful: worth weighing every plan with its modes chosen (which
        // moves its end).
        if (!in_order_ && plan_.count > 1 && plan_.count <= kTriedFirsts)
            choose_modes(prices_, start_, plan_);
    }

private:
    void add(bool vertical, int page, int column, int length)
    {
        close();
        Stroke &s = plan_.strokes[static_cast<size_t>(plan_.count++)];
        s.page = static_cast<uint8_t>(page);
        s.column = static_cast<uint8_t>(column);
        s.length = static_cast<uint8_t>(length);
        s.vertical = vertical;
        open_ = &s;
    }

    void close()
    {
        if (open_)
            settle(*open_);
        open_ = nullptr;
    }

    // A single byte lands the same in either addressing mode, so it takes
    // the one in force.
    void settle(Stroke &s)
    {
        if (s.length == 1 && at_.mode != Mode::unknown)
            s.vertical = at_.mode == Mode::vertical;
        s.command_count = commands_for(at_, s.vertical, s.page, s.column, s.commands);
        if (s.command_count)
            plan_.group(prices_, s.command_count);
        plan_.group(prices_, s.length);
        at_ = after(s);
    }

    // Each next the one the fewest commands reach, again from the start;
    // for a handful, the first tried at every stroke and the fewest
    // commands in all kept.
    void reorder()
    {
        const int n = plan_.count;
        int first = -1; // the nearest
        if (n <= kTriedFirsts) {
            // Each order weighed by its bits with its modes chosen, or for
            // more strokes by its commands.
            uint32_t fewest = UINT32_MAX;
            for (int f = 0; f < n; f++) {
                std::array<Stroke, kTriedFirsts> trial;
                std::copy(&plan_.strokes[0], &plan_.strokes[0] + n, trial.begin());
                const uint32_t commands = static_cast<uint32_t>(nearest_first(trial.data(), n, f, false));
                const uint32_t weight =
                    n <= kWeighedOrders ? mode_dp(prices_, start_, trial.data(), n, nullptr) : commands;
                if (weight < fewest) {
                    fewest = weight;
                    first = f;
                }
            }
        }
        plan_.restart();
        plan_.count = n;
        nearest_first(plan_.strokes.data(), n, first, true);
    }

    // Orders strokes nearest first from the start, stroke first first
    // unless it is -1; settles them into the plan (settle) or only counts
    // their commands.
    int nearest_first(Stroke *strokes, int n, int first, bool settle_them)
    {
        At at = start_;
        int total = 0;
        for (int i = 0; i < n; i++) {
            const bool given = i == 0 && first >= 0;
            int pick = given ? first : i, fewest = 5;
            for (int k = i; !given && k < n && fewest > 0; k++) {
                Stroke s = strokes[k];
                if (s.length == 1 && at.mode != Mode::unknown)
                    s.vertical = at.mode == Mode::vertical;
                const int c = commands_needed(at, s);
                if (c < fewest) {
                    fewest = c;
                    pick = k;
                }
            }
            std::rotate(strokes + i, strokes + pick, strokes + pick + 1);
            Stroke &s = strokes[i];
            if (settle_them) {
                at_ = at;
                settle(s);
                at = at_;
            } else {
                Stroke t = s;
                if (t.length == 1 && at.mode != Mode::unknown)
                    t.vertical = at.mode == Mode::vertical;
                total += commands_needed(at, t);
                at = after(t);
            }
        }
        return total;
    }

    // Whether to write on through the unchanged columns up to start, in the
    // page the open stroke runs along.
    bool join(int start) const
    {
        const int next = open_->column + open_->length;
        const uint32_t commands = ((next & 0x0F) != (start & 0x0F)) + ((next >> 4) != (start >> 4));
        return static_cast<uint32_t>(start - next) * prices_.stream_byte < break_bits(prices_, commands);
    }

    const Prices &prices_;
    const At start_;
    At at_;
    Plan &plan_;
    bool in_order_;
    Stroke *open_ = nullptr;
    int short_gap_ = 0; // the longest gap joined even where a break needs one command
};

// The bytes of the new RAM, in the order the plan writes them.
void gather_data(const Plan &plan, const uint8_t *image, uint8_t *out)
{
    for (int i = 0; i < plan.count; i++) {
        const Stroke &s = plan.strokes[static_cast<size_t>(i)];
        // The length held apart: out may alias the stroke, as far as the
        // compiler knows, and would be read again at every byte.
        const int n = s.length;
        if (s.vertical) {
            const uint8_t *row = image + (kColumns - 1 - s.column) * kRowBytes;
            const int page = s.page;
            for (int k = 0; k < n; k++)
                out[k] = reverse(row[(page + k) % kPages]);
        } else {
            const uint8_t *byte = image + (kColumns - 1 - s.column) * kRowBytes + s.page;
            for (uint8_t *o = out, *const end = out + n; o != end; o++, byte -= kRowBytes)
                *o = reverse(*byte);
        }
        out += n;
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

bool any_of(const std::array<uint64_t, 2> &m)
{
    return (m[0] | m[1]) != 0;
}

// Every page whole, in page addressing, in order.
void plan_burst(const Prices &p, At at, Plan &plan)
{
    Planner planner(p, at, plan, true);
    for (int page = 0; page < kPages; page++)
        planner.page_strokes(page, {~0ull, ~0ull});
    planner.done();
}

// Page by page, in page addressing.
void plan_pages(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    Planner planner(p, at, plan);
    for (int page = 0; page < kPages; page++)
        if (any_of(ch.pages[static_cast<size_t>(page)]))
            planner.page_strokes(page, ch.pages[static_cast<size_t>(page)], ch.page_runs[static_cast<size_t>(page)]);
    planner.done();
}

// Column by column, in vertical addressing.
void plan_columns(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    Planner planner(p, at, plan);
    for (int c = 0; c < kColumns; c++)
        planner.column_strokes(c, ch.columns[static_cast<size_t>(c)]);
    planner.done();
}

// More than one bit set.
constexpr bool several(uint32_t m)
{
    return (m & (m - 1)) != 0;
}

// Columns whose changes stand alone along their pages go down the column in
// vertical addressing; the rest page by page first. False when there are
// none such.
bool plan_mixed(const Prices &p, At at, const Changes &ch, Plan &plan)
{
    std::array<std::array<uint64_t, 2>, kPages> rest;
    std::array<uint8_t, kColumns> down;
    int n = 0;
    for (int c = 0; c < kColumns; c++) {
        const uint32_t m = ch.columns[static_cast<size_t>(c)];
        if (!several(m))
            continue;
        const uint32_t beside = (c > 0 ? ch.columns[static_cast<size_t>(c - 1)] : 0u) |
                                (c < kColumns - 1 ? ch.columns[static_cast<size_t>(c + 1)] : 0u);
        if ((m & beside) != 0)
            continue;
        if (n == 0)
            rest = ch.pages;
        down[static_cast<size_t>(n++)] = static_cast<uint8_t>(c);
        for (uint32_t bits = m; bits != 0; bits &= bits - 1)
            rest[static_cast<size_t>(std::countr_zero(bits))][static_cast<size_t>(c >> 6)] &= ~(1ull << (c & 63));
    }
    if (n == 0)
        return false;
    Planner planner(p, at, plan);
    for (int page = 0; page < kPages; page++)
        if (any_of(rest[static_cast<size_t>(page)]))
            planner.page_strokes(page, rest[static_cast<size_t>(page)]);
    for (int i = 0; i < n; i++)
        planner.column_strokes(down[static_cast<size_t>(i)], ch.columns[down[static_cast<size_t>(i)]]);
    planner.done();
    return true;
}

uint8_t send(Shadow &s, Transport &t, const Plan &plan, const uint8_t *image)
{
    Scratch &sc = scratch;
    plan.grouping(sc.paired);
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

// Set bits, counted in the word: not every target counts them in one
// instruction, and a call to the runtime's count costs more than this.
int ones(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

// Runs of set bits in a page's mask, or in a column's: their first bits.
int runs(const std::array<uint64_t, 2> &m)
{
    return ones(m[0] & ~(m[0] << 1)) + ones(m[1] & ~(m[1] << 1 | m[0] >> 63));
}

} // namespace

Shadow &classic_shadow()
{
    static Shadow shadow;
    return shadow;
}

uint8_t update(Shadow &shadow, Transport &bus, const uint8_t *image, bool whole)
{
    Scratch &sc = scratch;
    const Prices &p = bus.prices();
    const At at = at_of(shadow);
    if (whole || !shadow.ram_known) {
        plan_burst(p, at, sc.burst);
        return send(shadow, bus, sc.burst, image);
    }
    Changes &ch = sc.changes;
    find_changes(image, shadow.image.data(), ch);
    if (!ch.any)
        return 0;
    // Few changes: the cheapest of page by page, column by column, both
    // (lone columns down) and the burst. Many: page by page or column by
    // column, as the runs of changes go, and the burst where a plan comes
    // near its cost.
    int along = 0, down = 0, pages = 0, columns = 0;
    for (int page = 0; page < kPages; page++) {
        const int n = runs(ch.pages[static_cast<size_t>(page)]);
        ch.page_runs[static_cast<size_t>(page)] = static_cast<uint8_t>(n);
        along += n;
        pages += n != 0;
    }
    // Four columns to a word, each in its lane of 16 bits.
    for (int c = 0; c < kColumns; c += 4) {
        uint64_t v;
        std::memcpy(&v, &ch.columns[static_cast<size_t>(c)], sizeof v);
        if (v == 0)
            continue;
        down += ones(v & ~((v << 1) & 0xFFFEFFFEFFFEFFFEull));
        uint64_t any = (v | v >> 8) & 0x00FF00FF00FF00FFull;
        any |= any >> 4;
        any |= any >> 2;
        any |= any >> 1;
        columns += ones(any & 0x0001000100010001ull);
    }
    const bool few = along <= kOrderedStrokes || down <= kOrderedStrokes;
    Plan *best = nullptr;
    auto consider = [&](Plan &candidate) {
        if (!best || candidate.bits() < best->bits())
            best = &candidate;
    };
    // Commands, roughly, in halves: the first stroke in a page takes the
    // page and both column halves, a further one a column half or two; the
    // first down a column a column half and the page, a further one the page.
    const int by_pages = 6 * pages + 3 * (along - pages), by_columns = 4 * columns + 2 * (down - columns);
    const bool close = 10 * std::abs(by_pages - by_columns) < std::min(by_pages, by_columns);
    if (few || close || by_pages <= by_columns) {
        plan_pages(p, at, ch, sc.pages);
        consider(sc.pages);
    }
    // Both even where every change is a lone byte: taken page by page and
    // column by column, the same bytes start the nearest-first order from
    // different ties.
    if (few || close || by_columns < by_pages) {
        plan_columns(p, at, ch, sc.columns);
        consider(sc.columns);
    }
    if (few && plan_mixed(p, at, ch, sc.mixed))
        consider(sc.mixed);
    // Only a plan of nearly every byte can cost what a burst does.
    if (best->bits() >= kPages * kColumns * p.stream_byte) {
        plan_burst(p, at, sc.burst);
        consider(sc.burst);
    }
    if (best != &sc.burst && !best->fixed && best->count <= kOrderedStrokes)
        choose_modes(p, at, *best);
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
