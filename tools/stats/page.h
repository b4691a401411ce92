// The status page's text: what each line says, from one sample of the
// machine. Drawing it is page_draw's part (page_draw.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sysinfo.h"

namespace stats {

struct PageText {
    std::string host;
    std::vector<std::string> addresses; // at most two, or "no network"
    std::string load_cpu;               // "load 0.52 cpu 23%"
    std::string temp;                   // "temp 47.2 C"
    std::string memory;                 // "mem 34% of 924M"
    std::string disk;                   // "disk 11% of 29G"
    std::string uptime;                 // "up 3d 04:12"
    std::string time;                   // "14:05:09"
};

// cpu: the share busy since the sample before, when known.
PageText page_text(const Sample &s, std::optional<double> cpu, int second_of_day);

// A size in bytes as a few characters: 512K, 924M, 3.1G, 29G.
std::string size_text(uint64_t bytes);

} // namespace stats
