// A C++ program on the installed library: it lights the top left 64 x 32
// pixels of the panel.
#include <ostrel/DEV_Config.h>
#include <ostrel/GUI_Paint.h>
#include <ostrel/OLED_Ostrel.h>

#include <cstdio>
#include <vector>

int main()
{
    std::vector<uint8_t> image(OLED_Ostrel_WIDTH / 8 * OLED_Ostrel_HEIGHT);
    if (DEV_ModuleInit() != 0) {
        std::fputs("consumer: no panel\n", stderr);
        return 1;
    }
    OLED_Ostrel_Init();
    Paint_NewImage(image.data(), OLED_Ostrel_WIDTH, OLED_Ostrel_HEIGHT, ROTATE_180, BLACK);
    Paint_Clear(BLACK);
    Paint_ClearWindows(0, 0, 64, 32, WHITE);
    OLED_Ostrel_Display(image.data());
    DEV_ModuleExit();
    return 0;
}
