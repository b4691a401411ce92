/*
 * Draws six test pages into the image bound by Demo_Start and shows them in turn. A table pairs
 * each page's console line with its drawing function, and both the endless demo and the
 * single-page entry point go through it. Picture pages look in the working directory first and
 * then beside the installed program.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "DEV_Config.h"
#include "GUI_BMPfile.h"
#include "GUI_Paint.h"
#include "OLED_Ostrel.h"
#include "test.h"

namespace {

void page_primitives()
{
    Paint_DrawPoint(20, 10, WHITE, DOT_PIXEL_1X1, DOT_FILL_AROUND);
    Paint_DrawPoint(30, 10, WHITE, DOT_PIXEL_2X2, DOT_FILL_AROUND);
    Paint_DrawPoint(40, 10, WHITE, DOT_PIXEL_3X3, DOT_FILL_AROUND);
    Paint_DrawLine(10, 10, 10, 20, WHITE, DOT_PIXEL_1X1, LINE_STYLE_SOLID);
    Paint_DrawLine(20, 20, 20, 30, WHITE, DOT_PIXEL_1X1, LINE_STYLE_SOLID);
    Paint_DrawLine(30, 30, 30, 40, WHITE, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    Paint_DrawLine(40, 40, 40, 50, WHITE, DOT_PIXEL_1X1, LINE_STYLE_DOTTED);
    Paint_DrawCircle(60, 30, 15, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    Paint_DrawCircle(100, 40, 20, WHITE, DOT_PIXEL_1X1, DRAW_FILL_FULL);
    Paint_DrawRectangle(50, 30, 60, 40, WHITE, DOT_PIXEL_1X1, DRAW_FILL_EMPTY);
    // Black on the filled circle above, so it shows as a square hole: its corners lie about 14
    // pixels from the centre (100, 40), inside the radius of 20.
    Paint_DrawRectangle(90, 30, 110, 50, BLACK, DOT_PIXEL_1X1, DRAW_FILL_FULL);
}

void page_text()
{
    Paint_DrawString_EN(10, 0, "tarvo", &Font16, WHITE, WHITE);
    Paint_DrawString_EN(10, 17, "hello world", &Font8, WHITE, WHITE);
    Paint_DrawNum(10, 30, 123.456789, &Font8, 4, WHITE, WHITE);
    Paint_DrawNum(10, 43, 987654, &Font12, 5, WHITE, WHITE);
}

void page_chinese()
{
    // GB2312: "abc" and the two characters ni hao; then shu mei pai.
    Paint_DrawString_CN(10, 0, "abc\xC4\xE3\xBA\xC3", &Font12CN, WHITE, WHITE);
    Paint_DrawString_CN(0, 20, "\xCA\xF7\xDD\xAE\xC5\xC9", &Font24CN, WHITE, WHITE);
}

// The installed pictures, found from where the program itself lies, so that
// an installation into any prefix works.
std::string installed_picture(const char *path)
{
    char exe[4096];
    // readlink writes no terminator, so the string below is built from the returned length. A
    // failure gives an empty name, which the caller takes as no installed picture.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string dir(exe, static_cast<size_t>(n));
    // The slash is kept: "/usr/bin/main" becomes "/usr/bin/", ready for the relative part.
    dir.erase(dir.find_last_of('/') + 1);
    // Skips the six characters of "./pic/" without checking them, so each path passed in must
    // start that way: "./pic/ostrel.bmp" leaves "ostrel.bmp".
    const std::string name(path + sizeof "./pic/" - 1);
    return dir + OSTREL_PICTURES_FROM_BINDIR "/" + name;
}

// ./pic first, as the demo always read it; then the pictures installed with
// the program, so that it runs from any directory. A picture missing from
// both is reported under its ./pic name.
void page_picture(const char *path)
{
    // Only a missing file leads to the installed copy. Any other error, such as a directory that
    // may not be searched, goes on to the read of the ./pic name.
    if (access(path, F_OK) != 0 && errno == ENOENT) {
        const std::string installed = installed_picture(path);
        if (!installed.empty() && access(installed.c_str(), F_OK) == 0) {
            GUI_ReadBmp(installed.c_str(), 0, 0);
            return;
        }
    }
    GUI_ReadBmp(path, 0, 0);
}

// Every page has one signature, so text and picture pages fit the same table. The pages drawn by
// code ignore their path, which is null.
struct Page {
    const char *line;
    void (*draw)(const char *path);
    const char *path;
};

const Page pages[] = {
    {"Drawing:page 1\r", [](const char *) { page_primitives(); }, nullptr},
    {"Drawing:page 2\r", [](const char *) { page_text(); }, nullptr},
    {"Drawing:page 3\r", [](const char *) { page_chinese(); }, nullptr},
    {"Drawing:page 4\r", page_picture, "./pic/ostrel.bmp"},
    {"Drawing:page 5\r", page_picture, "./pic/ostrel_2.bmp"},
    {"Drawing:page 5\r", page_picture, "./pic/ostrel_3.bmp"},
};

} // namespace

// Pages count from 1 here and from 0 in the table; a number outside 1 to 6 draws nothing. The
// bound must follow the table's length. The image is neither cleared nor shown, which is left to
// the caller.
extern "C" void OLED_Ostrel_test_DrawPage(int page)
{
    if (page >= 1 && page <= 6)
        pages[page - 1].draw(pages[page - 1].path);
}

extern "C" int OLED_Ostrel_test(void)
{
    uint8_t *BlackImage = Demo_Start();
    if (BlackImage == nullptr)
        return -1;

    for (;;) {
        for (const Page &page : pages) {
            printf("%s\n", page.line);
            page.draw(page.path);
            Demo_Poll();
            Demo_Display(BlackImage);
            Demo_Poll();
            Demo_Delay_ms(2000);
            Demo_Poll();
            // Pages draw on top of what is there, so the image is emptied before the next one.
            Paint_Clear(BLACK);
        }
    }
}
