// A machine as /proc and /sys describe it, in files under a directory: a
// Pi two and a half days up, for ostrel-stats's --root.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "run_process.h"

inline void put_file(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// What the page says of it: "garden-pi", "load 0.52 cpu 15%" (150 of 1000
// ticks busy since boot), "temp 47.2 C" (the CPU's zone, not the first),
// "mem 25% of 3.7G", "up 2d 12:12".
inline std::string fixed_machine(const std::string &name)
{
    const std::string root = scratch_dir(name);
    put_file(root + "/proc/sys/kernel/hostname", "garden-pi\n");
    put_file(root + "/proc/loadavg", "0.52 0.31 0.20 1/123 4567\n");
    put_file(root + "/proc/stat", "cpu  100 20 30 800 50 0 0 0 0 0\ncpu0 1 2 3 4 5 6 7 8 9 10\nintr 1\n");
    put_file(root + "/proc/meminfo",
             "MemTotal:        3884096 kB\nMemFree:          100000 kB\nMemAvailable:    2912072 kB\nBuffers: 1 kB\n");
    put_file(root + "/proc/uptime", "216720.55 800000.00\n");
    // The ACPI zone first and a CPU zone numbered past 9.
    put_file(root + "/sys/class/thermal/thermal_zone0/type", "acpitz\n");
    put_file(root + "/sys/class/thermal/thermal_zone0/temp", "27800\n");
    put_file(root + "/sys/class/thermal/thermal_zone10/type", "cpu-thermal\n");
    put_file(root + "/sys/class/thermal/thermal_zone10/temp", "47250\n");
    put_file(root + "/sys/class/thermal/cooling_device0/type", "fan\n");
    return root;
}
