#include "pi_check.h"

#include <bcm2835.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace board {

namespace {

std::vector<std::string_view> entries(std::string_view compatible)
{
    std::vector<std::string_view> out;
    while (!compatible.empty()) {
        const size_t end = compatible.find('\0');
        out.push_back(compatible.substr(0, end));
        if (end == std::string_view::npos)
            break;
        compatible.remove_prefix(end + 1);
    }
    return out;
}

} // namespace

std::string bcm2835_refusal(std::string_view compatible)
{
    bool raspberry = false;
    for (std::string_view e : entries(compatible)) {
        if (e == "brcm,bcm2835" || e == "brcm,bcm2836" || e == "brcm,bcm2837" || e == "brcm,bcm2711")
            return {};
        if (e == "brcm,bcm2712")
            return "this is a Raspberry Pi 5 (BCM2712), which the bcm2835 board cannot drive: build with -DOSTREL_BOARD=linux";
        if (e.starts_with("raspberrypi,"))
            raspberry = true;
    }
    if (raspberry)
        return "this Raspberry Pi has a SoC the bcm2835 board does not know: build with -DOSTREL_BOARD=linux";
    return "not a Raspberry Pi (no BCM2835, BCM2836, BCM2837 or BCM2711 in /proc/device-tree/compatible): "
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
