// The cheapest writes the controller accepts, worked out without the
// planner: an exact shortest path over the whole bus model. A state is what
// the controller holds of its pointer (addressing mode, page, both column
// halves), how far the open write is framed, and which changed bytes are
// still to be written; a step is one byte on the bus, a command or a data
// byte at the pointer, priced by where it goes in a write. Every write
// sequence of the model is a path, so the shortest is the minimum over all
// of them. Over I2C a write is start, address and stop (11) and 9 a byte, a
// byte going as a Co = 1 pair (18) or in the write's closing stream (9,
// behind a control byte of 9); over SPI a byte is 8 and a change of D/C is
// priced as a byte. Meant for a handful of changed bytes: the states grow
// with two to the power of their number.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "oled_update.h"

namespace bus_optimum {

// The pointer as the controller holds it; -1: not known.
struct Pointer {
    int mode; // -1, 0 page addressing, 1 vertical addressing
    int page, low, high;
};

// Where the bytes so far leave the framing: I2C, no write open, a write of
// pairs open, or a stream of commands or of data ending the write; SPI, the
// kind of the last byte.
enum Framing { Closed, Pairs, CommandStream, DataStream };

struct Cell {
    int page, column;
};

class Optimum {
public:
    Optimum(bool spi, std::vector<Cell> cells) : spi_(spi), cells_(std::move(cells)) {}

    uint32_t from(Pointer start) const
    {
        const uint32_t all = (1u << cells_.size()) - 1;
        using Entry = std::pair<uint32_t, uint64_t>; // cost plus bound, state
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        // Every state has its place: the pointer's 3 x 17 x 17 x 9 values,
        // 4 of the framing, and the changed bytes still to be written.
        std::vector<uint32_t> best(static_cast<size_t>(kPointerStates) * 4 << cells_.size(), kUnreached);
        const uint64_t s0 = key(start, Closed, all);
        best[s0] = 0;
        open.push({bound(all), s0});
        while (!open.empty()) {
            const auto [f, k] = open.top();
            open.pop();
            Pointer at;
            Framing fr;
            uint32_t left;
            unkey(k, at, fr, left);
            const uint32_t g = best[k];
            if (f != g + bound(left))
                continue; // a stale entry
            if (left == 0)
                return g;
            auto go = [&](Pointer to, Framing next, uint32_t c, uint32_t now_left) {
                const uint64_t nk = key(to, next, now_left);
                if (c < best[nk]) {
                    best[nk] = c;
                    open.push({c + bound(now_left), nk});
                }
            };
            // The byte as a pair or in a stream, each where it may go.
            auto step = [&](Pointer to, bool data, uint32_t now_left) {
                const Framing stream = data ? DataStream : CommandStream;
                if (spi_) { // a change of D/C priced as a byte
                    go(to, stream, g + (fr == stream ? 8 : 16), now_left);
                    return;
                }
                // I2C: start, address and stop 11; a pair 18; a stream's
                // control byte 9 and 9 a byte; a stream ends its write.
                go(to, stream, g + (fr == stream ? 9 : fr == Pairs ? 18 : 11 + 18), now_left);
                go(to, Pairs, g + (fr == Pairs ? 18 : 11 + 18), now_left);
            };
            // Commands: each register to any value it does not hold.
            for (int m = 0; m < 2; m++)
                if (at.mode != m)
                    step({m, at.page, at.low, at.high}, false, left);
            for (int p = 0; p < 16; p++)
                if (at.page != p)
                    step({at.mode, p, at.low, at.high}, false, left);
            for (int l = 0; l < 16; l++)
                if (at.low != l)
                    step({at.mode, at.page, l, at.high}, false, left);
            for (int h = 0; h < 8; h++)
                if (at.high != h)
                    step({at.mode, at.page, at.low, h}, false, left);
            // A data byte at the pointer: the new value, changed or not.
            if (at.mode >= 0 && at.page >= 0 && at.low >= 0 && at.high >= 0) {
                const int column = at.high * 16 + at.low;
                uint32_t now_left = left;
                for (size_t i = 0; i < cells_.size(); i++)
                    if (cells_[i].page == at.page && cells_[i].column == column)
                        now_left &= ~(1u << i);
                Pointer to = at;
                if (at.mode == 0) {
                    if (column == 127)
                        to.low = to.high = -1;
                    else
                        to.low = (column + 1) & 15, to.high = (column + 1) >> 4;
                } else {
                    to.page = (at.page + 1) % 16;
                }
                step(to, true, now_left);
            }
        }
        return 0;
    }

private:
    // Every byte still to be written costs at least a byte in a stream.
    uint32_t bound(uint32_t left) const { return static_cast<uint32_t>(std::popcount(left)) * (spi_ ? 8 : 9); }

    static constexpr uint32_t kUnreached = 0xFFFFFFFF;
    static constexpr uint64_t kPointerStates = 3 * 17 * 17 * 9;

    static uint64_t key(Pointer p, Framing f, uint32_t left)
    {
        const uint64_t pointer = ((static_cast<uint64_t>(p.mode + 1) * 17 + static_cast<uint64_t>(p.page + 1)) * 17 +
                                  static_cast<uint64_t>(p.low + 1)) * 9 + static_cast<uint64_t>(p.high + 1);
        return (static_cast<uint64_t>(left) * 4 + static_cast<uint64_t>(f)) * kPointerStates + pointer;
    }
    static void unkey(uint64_t k, Pointer &p, Framing &f, uint32_t &left)
    {
        uint64_t pointer = k % kPointerStates;
        k /= kPointerStates;
        f = static_cast<Framing>(k % 4);
        left = static_cast<uint32_t>(k / 4);
        p.high = static_cast<int>(pointer % 9) - 1;
        pointer /= 9;
        p.low = static_cast<int>(pointer % 17) - 1;
        pointer /= 17;
        p.page = static_cast<int>(pointer % 17) - 1;
        p.mode = static_cast<int>(pointer / 17) - 1;
    }

    bool spi_;
    std::vector<Cell> cells_;
};

// Where the shadow says the pointer stands.
inline Pointer pointer_of(const oled::Shadow &s)
{
    const int mode = s.mode == oled::Shadow::Mode::page ? 0 : s.mode == oled::Shadow::Mode::vertical ? 1 : -1;
    return {mode, s.page, s.column < 0 ? -1 : s.column & 15, s.column < 0 ? -1 : s.column >> 4};
}

// The RAM bytes two frame images differ in: image row j is column 127 - j,
// its byte i page i.
inline std::vector<Cell> changed_cells(const uint8_t *before, const uint8_t *after)
{
    std::vector<Cell> cells;
    for (int k = 0; k < 2048; k++)
        if (before[k] != after[k])
            cells.push_back({k % 16, 127 - k / 16});
    return cells;
}

} // namespace bus_optimum
