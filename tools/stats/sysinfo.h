// What the status page shows of the machine, read from /proc, /sys and the
// interfaces' addresses. Every reader takes the root that /proc and /sys sit
// under ("" for the machine's own), so that tests feed it fixed files; a
// value that cannot be read is left empty and the page says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ifaddrs;

namespace stats {

// CPU time since boot from the first line of /proc/stat, in clock ticks.
struct CpuTimes {
    uint64_t busy = 0;  // all but idle and iowait
    uint64_t total = 0; // user to steal (guest time is inside user)
};

struct Memory {
    uint64_t total_kib = 0;
    uint64_t available_kib = 0;
};

struct Disk {
    uint64_t total_bytes = 0;
    uint64_t used_bytes = 0;
    uint64_t available_bytes = 0; // to an unprivileged user
};

struct Sample {
    std::string host;
    std::vector<std::string> addresses;
    std::optional<double> load1;
    std::optional<CpuTimes> cpu;
    std::optional<double> temp_c;
    std::optional<Memory> memory;
    std::optional<Disk> disk;
    std::optional<double> uptime_s;
};

// The readers, each of root + its file.
std::string read_host(const std::string &root);
std::optional<double> read_load1(const std::string &root);
std::optional<CpuTimes> read_cpu(const std::string &root);
// The CPU's zone of /sys/class/thermal (its type names the CPU or the SoC),
// else the lowest-numbered zone that can be read.
std::optional<double> read_temp_c(const std::string &root);
std::optional<Memory> read_memory(const std::string &root);
std::optional<double> read_uptime_s(const std::string &root);
// The file system that holds dir.
std::optional<Disk> read_disk(const std::string &dir);

// The addresses of the interfaces that are up, loopback and IPv6 link-local
// ones left out: IPv4 first, in the list's order.
std::vector<std::string> addresses_of(const ifaddrs *list);

// Everything at once; root also names the file system whose use is shown
// ("/" for "").
Sample sample(const std::string &root);

// The share of the CPU busy between two readings, 0 to 100; empty when no
// time passed between them.
std::optional<double> cpu_percent(const CpuTimes &before, const CpuTimes &after);

} // namespace stats
