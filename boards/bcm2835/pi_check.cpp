#include "pi_check.h"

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
            return "this is a Raspberry Pi 5 (" PI5_SOC_NAME "), which the bcm2835 board cannot drive: use the linux board "
                   "(OSTREL_BOARD=linux)";
        if (e.starts_with("raspberrypi,"))
            raspberry = true;
    }
    if (raspberry)
        return "this Raspberry Pi has a SoC the bcm2835 board does not know: use the linux board (OSTREL_BOARD=linux)";
    return "not a Raspberry Pi (no " BCM2835_SOC_NAMES " in /proc/device-tree/compatible): "
           "use the simulated board (OSTREL_BOARD=sim)";
}

uint32_t highest_core_hz(std::string_view compatible)
{
    // The firmware's defaults but where a model may run faster: the Zero's
    // BCM2835 at 400 MHz (a Pi 1 at 250), a Pi 4 at 550 MHz with 4Kp60 video.
    struct Soc {
        const char *soc;
        uint32_t hz;
    };
    static constexpr Soc socs[] = {
        {"bcm2835", 400000000}, {"bcm2836", 250000000}, {"bcm2837", 400000000}, {"bcm2711", 550000000}};
    for (std::string_view e : entries(compatible, '\0'))
        for (const Soc &s : socs)
            if (is_soc(e, s.soc))
                return s.hz;
    return 550000000;
}

} // namespace board
