// A small program on the simulated board, run by the tests of the board's
// settings as a process of its own:
//   sim_probe        two pictures, each followed by a delay, then shut-down;
//   sim_probe fast   the bus clock set to 400 kHz, picture 1 as a burst
//                    followed by a look at the clock, picture 2 as a delta,
//                    then the end of the program, without a delay or shut-down.
#include <array>
#include <cstring>

#include "DEV_Config.h"
#include "OLED_Ostrel.h"
#include "probe_pictures.h"

int main(int argc, char **argv)
{
    const bool fast = argc == 2 && std::strcmp(argv[1], "fast") == 0;
    if (DEV_ModuleInit() != 0)
        return 1;
    OLED_Ostrel_Init();
    std::array<uint8_t, 2048> image{};
    if (fast) {
        if (DEV_I2C_Set_Baudrate(400000) != 0)
            return 1;
        probe_picture(1, image.data());
        OLED_Ostrel_Display_Burst(image.data());
        DEV_Time_us();
        probe_picture(2, image.data());
        OLED_Ostrel_Display_Delta(image.data());
        return 0;
    }
    for (int picture = 1; picture <= 2; picture++) {
        probe_picture(picture, image.data());
        OLED_Ostrel_Display(image.data());
        DEV_Delay_ms(10);
    }
    DEV_ModuleExit();
    return 0;
}
