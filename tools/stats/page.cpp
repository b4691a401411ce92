/*
 * Turns one Sample into the finished strings of the status page. page_text fills a PageText line
 * by line, and a figure the sample lacks becomes "--", so its line is still there. Sizes go
 * through size_text, and figures are printed by format into a fixed buffer of 64 bytes, which cuts
 * anything longer.
 */
#include "page.h"

#include <cmath>
#include <cstdio>

namespace stats {

namespace {

std::string format(const char *f, auto... args)
{
    char text[64];
    snprintf(text, sizeof text, f, args...);
    return text;
}

// The share used of a total, as a whole percent.
int percent(uint64_t used, uint64_t total)
{
    // An empty total gives 0 rather than a division by zero.
    return total == 0 ? 0 : static_cast<int>(std::lround(100.0 * static_cast<double>(used) / static_cast<double>(total)));
}

} // namespace

std::string size_text(uint64_t bytes)
{
    static const char units[] = "KMGTPE";
    double v = static_cast<double>(bytes) / 1024;
    int u = 0;
    // Moves on at 999.5, not 1024, so that rounding never prints four digits: 1000 KiB is 0.98 of
    // the next unit and shows as 1.0M.
    while (v >= 999.5 && u < 5) {
        v /= 1024;
        u++;
    }
    // One decimal below 10, where a whole number would say too little.
    if (v < 9.95)
        return format("%.1f%c", v, units[u]);
    return format("%.0f%c", v, units[u]);
}

PageText page_text(const Sample &s, std::optional<double> cpu, int second_of_day)
{
    PageText p;
    p.host = s.host.empty() ? "(no host name)" : s.host;
    // addresses_of lists IPv4 first, so an IPv6 address shows only when there are fewer than two
    // IPv4 ones.
    for (size_t i = 0; i < s.addresses.size() && i < 2; i++)
        p.addresses.push_back(s.addresses[i]);
    if (p.addresses.empty())
        p.addresses.push_back("no network");

    // From 9.995 two decimals would round to 10.00, so one is used.
    const std::string load = !s.load1 ? "--" : *s.load1 < 9.995 ? format("%.2f", *s.load1) : format("%.1f", *s.load1);
    const std::string busy = cpu ? format("%.0f%%", *cpu) : "--";
    p.load_cpu = "load " + load + " cpu " + busy;
    p.temp = s.temp_c ? format("temp %.1f C", *s.temp_c) : "temp --";
    if (s.memory) {
        // Cannot wrap: read_memory refuses figures with more available than total.
        const uint64_t used = s.memory->total_kib - s.memory->available_kib;
        p.memory = format("mem %d%% of ", percent(used, s.memory->total_kib)) + size_text(s.memory->total_kib * 1024);
    } else {
        p.memory = "mem --";
    }
    if (s.disk) {
        // As df counts it: the share of what is not reserved for root.
        const uint64_t usable = s.disk->used_bytes + s.disk->available_bytes;
        p.disk = format("disk %d%% of ", percent(s.disk->used_bytes, usable)) + size_text(s.disk->total_bytes);
    } else {
        p.disk = "disk --";
    }
    if (s.uptime_s) {
        const auto up = static_cast<uint64_t>(*s.uptime_s);
        const uint64_t days = up / 86400, hours = up / 3600 % 24, minutes = up / 60 % 60;
        p.uptime = days > 0 ? format("up %llud %02llu:%02llu", static_cast<unsigned long long>(days),
                                     static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes))
                            : format("up %02llu:%02llu", static_cast<unsigned long long>(hours),
                                     static_cast<unsigned long long>(minutes));
    } else {
        p.uptime = "up --";
    }
    // 50709 gives 14:05:09.
    p.time = format("%02d:%02d:%02d", second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
    return p;
}

} // namespace stats
