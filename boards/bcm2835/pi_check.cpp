#include "pi_check.h"

#include <bcm2835.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace board {

namespace {

std::vector<std::string_view> entries(std::string_view list, char separator)
{
    std::vector<std::string_view> out;
    while (!list.empty()) {
        const size_t end = list.find(separator);
        out.push_back(list.substr(0, end));
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return out;
}

// The build names the SoCs: BCM2835_SOCS and PI5_SOC, and for people
// BCM2835_SOC_NAMES and PI5_SOC_NAME.
bool is_soc(std::string_view entry, std::string_view soc)
{
    return entry.starts_with("brcm,") && entry.substr(5) == soc;
}

bool supported(std::string_view entry)
{
    for (std::string_view soc : entries(BCM2835_SOCS, ' '))
        if (is_soc(entry, soc))
            return true;
    return false;
}

} // namespace

std::string bcm2835_refusal(std::string_view compatible)
{
    bool raspberry = false;
    for (std::string_view e : entries(compatible, '\0')) {
        if (supported(e))
            return {};
        if (is_soc(e, PI5_SOC))
            return "this is a Raspberry Pi 5 (" PI5_SOC_NAME "), which the bcm2835 board cannot drive: build with -DOSTREL_BOARD=linux";
        if (e.starts_with("raspberrypi,"))
            raspberry = true;
    }
    if (raspberry)
        return "this Raspberry Pi has a SoC the bcm2835 board does not know: build with -DOSTREL_BOARD=linux";
    return "not a Raspberry Pi (no " BCM2835_SOC_NAMES " in /proc/device-tree/compatible): "
           "build with -DOSTREL_BOARD=sim to use the simulated board";
}

} // namespace board

// The device layer calls bcm2835_init; the link step routes that call here
// (--wrap), so the library only ever starts on a supported Pi.
extern "C" int __real_bcm2835_init(void);

extern "C" int __wrap_bcm2835_init(void)
{
    std::ifstream in("/proc/device-tree/compatible", std::ios::binary);
    const std::string compatible{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string refusal = board::bcm2835_refusal(compatible);
    if (!refusal.empty()) {
        fprintf(stderr, "bcm2835: %s\n", refusal.c_str());
        return 0;
    }
    return __real_bcm2835_init();
}
