/* A C program on the library, as a user writes one: it lights the top left
 * 64 x 32 pixels of the panel. Built against an installed library (headers
 * under ostrel/) or against the source tree (plain header names). */
#include <stdint.h>

#ifdef OSTREL_SOURCE_TREE
#include "DEV_Config.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#else
#include <ostrel/DEV_Config.h>
#include <ostrel/GUI_Paint.h>
#include <ostrel/OLED_Ostrel.h>
#endif
#include <ostrel/text.h>

int main(void)
{
    static uint8_t image[OLED_Ostrel_WIDTH / 8 * OLED_Ostrel_HEIGHT];
    /* The text API from C: the built-in 8 px font's cells are 5 wide. */
    if (ostrel_text_width("ok", ostrel_font_builtin(8)) != 10)
        return 1;
    if (DEV_ModuleInit() != 0)
        return 1;
    OLED_Ostrel_Init();
    Paint_NewImage(image, OLED_Ostrel_WIDTH, OLED_Ostrel_HEIGHT, ROTATE_180, BLACK);
    Paint_Clear(BLACK);
    Paint_ClearWindows(0, 0, 64, 32, WHITE);
    OLED_Ostrel_Display(image);
    DEV_ModuleExit();
    return 0;
}
