#include <cstdio>
#include <cstdlib>

#include "DEV_Config.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "console.h"
#include "ostrel/panel.h"
#include "test.h"

namespace {

// With a configuration file: its settings, and the panel once started.
bool configured = false;
ostrel_panel_config config;
ostrel_panel *panel = nullptr;

void release_hardware()
{
    if (!configured) {
        DEV_ModuleExit();
        return;
    }
    ostrel_panel_close(panel);
    panel = nullptr;
}

// The panel of the settings; false after a line saying why not.
bool open_panel()
{
    char err[1024];
    panel = ostrel_panel_open(&config, err, sizeof err);
    if (panel == nullptr) {
        printf("%s\r\n", err);
        return false;
    }
    return true;
}

// Every way out of a running demo: the hardware is released first. A demo
// whose output was lost did not do what it was asked.
[[noreturn]] void leave(int status)
{
    release_hardware();
    exit(Console_Failed() ? 1 : status);
}

} // namespace

extern "C" {

int Demo_Configure(void)
{
    char path[4096], err[1024];
    if (!ostrel_panel_config_find(path, sizeof path))
        return 0;
    ostrel_panel_config_defaults(&config);
    if (ostrel_panel_config_load(&config, path, err, sizeof err) != 0) {
        fprintf(stderr, "%s\n", err);
        return -1;
    }
    // The demos draw upside down (ROTATE_180) for the classic driver, which
    // shows its image turned half; the panel turns it back for nothing. As
    // with the classic driver, the last picture stays lit at the end.
    config.rotate = (config.rotate + 180) % 360;
    config.keep_on_exit = 1;
    configured = true;
    return 0;
}

void Demo_Display(const uint8_t *Image)
{
    if (configured)
        ostrel_panel_show(panel, Image); // a refused write: the next page repairs it
    else
        OLED_Ostrel_Display(Image);
}

void Demo_Delay_ms(uint32_t xms)
{
    if (configured)
        ostrel_panel_delay_us(panel, static_cast<uint64_t>(xms) * 1000);
    else
        DEV_Delay_ms(xms);
}

uint8_t *Demo_Start(void)
{
    Demo_Poll();
    // A picture or frame that is refused ends the demo; one whose reading was
    // cut short by a stop request leaves the stop to the next Demo_Poll.
    GUI_BMP_SetExitHook(leave);
    GUI_BMP_SetStopHook(DEV_Stop_Requested);
    if (configured) {
        printf("OLED Init...\r\n");
        if (!open_panel())
            return nullptr;
    } else {
        if (DEV_ModuleInit() != 0)
            return nullptr;
        Demo_Poll();
        printf("OLED Init...\r\n");
        OLED_Ostrel_Init();
    }
    Demo_Delay_ms(500);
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
    Demo_Delay_ms(500);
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
