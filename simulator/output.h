// One way of watching the simulated board. The board models the hardware and
// tells each output what happens: a call, a picture that settles, the program
// closing the board, the process ending. Each output keeps or shows what it
// hears; the settings choose which are there, and adding one changes nothing
// in the model.
#pragma once

#include <cstdint>
#include <string_view>

#include "glass.h"

namespace sim {

struct BusStats;
struct SpiStats;

// The board as an event leaves it.
struct Moment {
    uint64_t now_ns; // the board's clock
    const Glass &glass;
    const BusStats &stats;
    double bus_ms;   // time the I2C bus has taken, at each clock rate in force
    uint32_t i2c_hz; // the I2C clock in force now; 0: the bus takes no time
    const SpiStats &spi;
    uint32_t spi_hz; // the SPI clock in force now
};

class Output {
public:
    virtual ~Output() = default;

    // What the board must work out for this output: spelling out each call,
    // or the glass of each picture that settles, costs time on every write.
    virtual bool wants_calls() const { return false; }
    virtual bool wants_pictures() const { return false; }

    // A board call, as one line of the trace ("write 27 1").
    virtual void call(std::string_view /*line*/) {}
    // A picture settled on the glass.
    virtual void picture(const Glass & /*glass*/, uint64_t /*now_ns*/) {}
    // The program paused with no new display data: commands alone may have
    // changed the glass (display off, contrast...).
    virtual void paused(const Glass & /*glass*/, uint64_t /*now_ns*/) {}
    // The program closed the board.
    virtual void close(const Moment & /*m*/) {}
    // The process ends (or the board is powered on afresh). changed: whether
    // anything happened since the program last closed the board.
    virtual void exit(const Moment & /*m*/, bool /*changed*/) {}
    // An output's own signal came (output_signals): the glass, unchanged.
    virtual void redraw(const Glass & /*glass*/) {}
};

// Counts the signals outputs take for themselves (a resized terminal, a
// continue after Ctrl-Z): a sleep one of them cuts short is slept to its end,
// and the outputs are given the glass again meanwhile.
unsigned output_signals();

} // namespace sim
