#include <cstdio>
#include <cstdlib>

#include "DEV_Config.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "console.h"
#include "test.h"

namespace {

// Every way out of a running demo: the hardware is released first. A demo
// whose output was lost did not do what it was asked.
[[noreturn]] void leave(int status)
{
    DEV_ModuleExit();
    exit(Console_Failed() ? 1 : status);
}

} // namespace

extern "C" {

uint8_t *Demo_Start(void)
{
    Demo_Poll();
    // A picture or frame that is refused ends the demo; one whose reading was
    // cut short by a stop request leaves the stop to the next Demo_Poll.
    GUI_BMP_SetExitHook(leave);
    GUI_BMP_SetStopHook(DEV_Stop_Requested);
    if (DEV_ModuleInit() != 0)
        return nullptr;
    Demo_Poll();
    printf("OLED Init...\r\n");
    OLED_Ostrel_Init();
    DEV_Delay_ms(500);
    Demo_Poll();

    const uint16_t Imagesize = (OLED_Ostrel_WIDTH / 8) * OLED_Ostrel_HEIGHT;
    // Lives as long as the process: every page and frame is drawn into it.
    auto *BlackImage = static_cast<uint8_t *>(malloc(Imagesize));
    if (BlackImage == nullptr) {
        printf("Failed to apply for black memory...\r\n");
        return nullptr;
    }
    printf("Paint_NewImage\r\n");
    Paint_NewImage(BlackImage, OLED_Ostrel_WIDTH, OLED_Ostrel_HEIGHT, ROTATE_180, BLACK);
    printf("Drawing\r\n");
    Paint_SelectImage(BlackImage);
    DEV_Delay_ms(500);
    Demo_Poll();
    Paint_Clear(BLACK);
    return BlackImage;
}

void Demo_Poll(void)
{
    if (!DEV_Stop_Requested())
        return;
    printf("\r\nHandler:exit\r\n");
    leave(0);
}

} // extern "C"
