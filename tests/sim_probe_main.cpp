// A small program on the simulated board, run by the tests of the board's
// settings as a process of its own: two pictures, then shut-down.
#include <array>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "probe_pictures.h"

int main()
{
    if (DEV_ModuleInit() != 0)
        return 1;
    OLED_Ostrel_Init();
    std::array<uint8_t, 2048> image{};
    for (int picture = 1; picture <= 2; picture++) {
        probe_picture(picture, image.data());
        OLED_Ostrel_Display(image.data());
        DEV_Delay_ms(10);
    }
    DEV_ModuleExit();
    return 0;
}
