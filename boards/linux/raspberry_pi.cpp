/*
 * Turns a device tree's list of names into a verdict string, where empty means go ahead and text
 * is the reason for a refusal. refusal_here looks at the override first, then reads the list from
 * sysfs and hands it to not_a_pi, which does the parsing.
 */
#include "raspberry_pi.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace linux_board {

std::string not_a_pi(std::string_view compatible)
{
    std::string_view first;
    for (std::string_view rest = compatible; !rest.empty();) {
        const size_t end = rest.find('\0');
        const std::string_view name = rest.substr(0, end);
        if (name.starts_with("raspberrypi,"))
            return {};
        if (first.empty())
            first = name;
        // A last name without its NUL gives npos, and npos + 1 would wrap to 0 and scan that same
        // name for ever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string what = first.empty() ? "this machine has no device tree"
                                           : "this machine is a " + std::string(first) + " (its device tree says)";
    return "not a Raspberry Pi: " + what +
           ", so GPIO 8, 25 and 27 and the I2C bus are left alone; to drive another board, name its devices "
           "(OSTREL_I2C_DEVICE, OSTREL_GPIO_CHIP) and set OSTREL_LINUX_ANY_BOARD=1 (boards/linux/README.md)";
}

std::string refusal_here()
{
    const char *any = std::getenv("OSTREL_LINUX_ANY_BOARD");
    if (any && std::strcmp(any, "1") == 0)
        return {};
    // A file that cannot be opened reads as an empty string, so it counts as no device tree.
    std::ifstream in("/sys/firmware/devicetree/base/compatible", std::ios::binary);
    return not_a_pi(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace linux_board
