// The player's command line.
#pragma once

#include <cstdint>
#include <string>

#include "rate.h"

namespace play {

enum class Mode { delta, burst, bytes };
enum class Bus { i2c, spi };

struct Options {
    std::string source;        // a directory of frames, a video file, or "-" for raw frames on stdin
    video::Rate fps;           // invalid: the source's own rate (30 for frames and streams)
    uint32_t bus_hz = 400000;
    Bus bus = Bus::i2c;
    uint32_t spi_hz = 0;       // 0: the device layer's own (4 MHz)
    Mode mode = Mode::delta;
    bool loop = false;
    int contrast = -1;         // 0 to 255; below 0: as the panel starts
    bool invert = false;
    int threshold = -1;        // 0 to 255 for a video: lit above it; below 0: dithered
    bool quiet = false;
    std::string config;        // --config FILE; empty: the first of the usual places
    bool bus_given = false;    // --bus, --bus-hz given: they win over the file
    bool bus_hz_given = false;
    bool help = false;
};

struct Parsed {
    Options options;
    std::string error; // not empty: a usage error, said in one line
};

Parsed parse_options(int argc, const char *const *argv);

// The synopsis, and what --help shows after it.
extern const char kUsage[];
extern const char kDetails[];

} // namespace play
