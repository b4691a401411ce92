/*
 * Plays a numbered run of BMP frames, round and round, through the steps the demos share: each is
 * read into the bound image, shown, held and cleared.
 */
#include <cstdio>

#include "DEV_Config.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "test.h"

extern "C" int OLED_Ostrel_bad_apple(void)
{
    uint8_t *BlackImage = Demo_Start();
    if (BlackImage == nullptr)
        return -1;

    const char *firstName = "./frame128/";
    const char *lastName = ".bmp";
    char frameNumString[12]; // any int, sign and terminator
    // The longest name, "./frame128/13148.bmp", takes 20 characters and a terminator.
    char frameDir[32];       // the three parts and a terminator, reused every frame
    for (;;) {
        for (int frameNum = 1; frameNum <= 13148; frameNum++) {
            printf("Drawing: %d.bmp\r\n", frameNum);
            snprintf(frameNumString, sizeof frameNumString, "%d", frameNum);
            snprintf(frameDir, sizeof frameDir, "%s%s%s", firstName, frameNumString, lastName);
            printf("%s\r\n", frameDir);
            GUI_ReadBmp(frameDir, 0, 0);
            // The loop has no exit of its own: once a stop is requested, Demo_Poll ends the
            // process.
            Demo_Poll();
            Demo_Display(BlackImage);
            Demo_Poll();
            Demo_Delay_ms(24);
            Demo_Poll();
            Paint_Clear(BLACK);
        }
    }
}
