#include "GUI_Paint.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Paint_rows.h"

PAINT Paint;

namespace {

uint16_t bytes_per_row(uint16_t width_memory, uint16_t scale)
{
    switch (scale) {
    case 2: return static_cast<uint16_t>(width_memory / 8 + (width_memory % 8 ? 1 : 0));
    case 4: return static_cast<uint16_t>(width_memory / 4 + (width_memory % 4 ? 1 : 0));
    case 16: return static_cast<uint16_t>(width_memory / 2 + (width_memory % 2 ? 1 : 0));
    default: return static_cast<uint16_t>(width_memory * 2);
    }
}

size_t image_bytes()
{
    return static_cast<size_t>(Paint.WidthByte) * Paint.HeightByte;
}

// Coordinates wrap modulo 65536: below zero becomes large and fails the range tests.
uint16_t u16(int v)
{
    return static_cast<uint16_t>(v);
}

} // namespace

extern "C" {

void Paint_NewImage(uint8_t *image, uint16_t Width, uint16_t Height, uint16_t Rotate, uint16_t Color)
{
    Paint.Image = image;
    Paint.WidthMemory = Width;
    Paint.HeightMemory = Height;
    Paint.Color = Color;
    Paint.Scale = 2;
    Paint.WidthByte = bytes_per_row(Width, 2);
    Paint.HeightByte = Height;
    Paint.Rotate = Rotate;
    Paint.Mirror = MIRROR_NONE;
    if (Rotate == ROTATE_0 || Rotate == ROTATE_180) {
        Paint.Width = Width;
        Paint.Height = Height;
    } else {
        Paint.Width = Height;
        Paint.Height = Width;
    }
}

void Paint_SelectImage(uint8_t *image)
{
    Paint.Image = image;
}

void Paint_SetRotate(uint16_t Rotate)
{
    if (Rotate == ROTATE_0 || Rotate == ROTATE_90 || Rotate == ROTATE_180 || Rotate == ROTATE_270)
        Paint.Rotate = Rotate;
}

void Paint_SetScale(uint8_t scale)
{
    if (scale == 2 || scale == 4 || scale == 16 || scale == 65) {
        Paint.Scale = scale;
        Paint.WidthByte = bytes_per_row(Paint.WidthMemory, scale);
    }
}

void Paint_SetMirroring(uint8_t mirror)
{
    if (mirror <= MIRROR_ORIGIN)
        Paint.Mirror = mirror;
}

void Paint_SetPixel(uint16_t Xpoint, uint16_t Ypoint, uint16_t Color)
{
    const PAINT &p = Paint;
    if (Xpoint >= p.Width || Ypoint >= p.Height || p.Image == nullptr || p.Mirror > MIRROR_ORIGIN)
        return;

    uint16_t X, Y;
    switch (p.Rotate) {
    case 0:
        X = Xpoint;
        Y = Ypoint;
        break;
    case 90:
        X = u16(p.WidthMemory - Ypoint - 1);
        Y = Xpoint;
        break;
    case 180:
        X = u16(p.WidthMemory - Xpoint - 1);
        Y = u16(p.HeightMemory - Ypoint - 1);
        break;
    case 270:
        X = Ypoint;
        Y = u16(p.HeightMemory - Xpoint - 1);
        break;
    default:
        return;
    }
    if (p.Mirror != MIRROR_NONE) {
        if (p.Mirror & MIRROR_HORIZONTAL)
            X = u16(p.WidthMemory - X - 1);
        if (p.Mirror & MIRROR_VERTICAL)
            Y = u16(p.HeightMemory - Y - 1);
    }

    // A rotation changed after Paint_NewImage can swap the axes of a
    // non-square image; the logical test above no longer covers that.
    if (X >= p.WidthMemory || Y >= p.HeightMemory)
        return;
    paint::store_pixel(p.Image + static_cast<size_t>(Y) * p.WidthByte, X, Color, p.Scale);
}

void Paint_Clear(uint16_t Color)
{
    if (Paint.Image == nullptr)
        return;
    uint8_t *p = Paint.Image;
    const size_t n = image_bytes();
    switch (Paint.Scale) {
    case 2:
    case 4:
        std::memset(p, Color & 0xFF, n);
        break;
    case 16: {
        const uint8_t level = Color & 0x0F;
        std::memset(p, (level << 4) | level, n);
        break;
    }
    case 65:
        for (size_t i = 0; i + 1 < n; i += 2) {
            p[i] = static_cast<uint8_t>(Color >> 8);
            p[i + 1] = static_cast<uint8_t>(Color & 0xFF);
        }
        break;
    default:
        break;
    }
}

void Paint_ClearWindows(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color)
{
    for (uint16_t Y = Ystart; Y < Yend; Y++)
        for (uint16_t X = Xstart; X < Xend; X++)
            Paint_SetPixel(X, Y, Color);
}

void Paint_DrawBitMap(const unsigned char *image_buffer)
{
    Paint_DrawBitMap_Block(image_buffer, 1);
}

void Paint_DrawBitMap_Block(const unsigned char *image_buffer, uint8_t Region)
{
    // Region 0 would start one block before the buffer.
    if (Region == 0 || Paint.Image == nullptr || image_buffer == nullptr)
        return;
    const size_t n = image_bytes();
    const unsigned char *src = image_buffer + (Region - 1) * n;
    for (size_t i = 0; i < n; i++)
        Paint.Image[i] = src[i];
}

/* --- geometric primitives ------------------------------------------------ */

void Paint_DrawPoint(uint16_t Xpoint, uint16_t Ypoint, uint16_t Color, DOT_PIXEL Dot_Pixel, DOT_STYLE Dot_Style)
{
    if (Xpoint > Paint.Width || Ypoint > Paint.Height) {
        printf("Xpoint = %d , Paint.Width = %d  \r\n ", Xpoint, Paint.Width);
        printf("Ypoint = %d , Paint.Height = %d  \r\n ", Ypoint, Paint.Height);
        return;
    }
    // Sizes run from 1; a size of 0 would be a square of side -1: nothing.
    const int n = static_cast<int>(Dot_Pixel);
    if (Dot_Style == DOT_FILL_AROUND) {
        for (int XDir_Num = 0; XDir_Num < 2 * n - 1; XDir_Num++)
            for (int YDir_Num = 0; YDir_Num < 2 * n - 1; YDir_Num++)
                Paint_SetPixel(u16(Xpoint + XDir_Num - n), u16(Ypoint + YDir_Num - n), Color);
    } else {
        for (int XDir_Num = 0; XDir_Num < n; XDir_Num++)
            for (int YDir_Num = 0; YDir_Num < n; YDir_Num++)
                Paint_SetPixel(u16(Xpoint + XDir_Num - 1), u16(Ypoint + YDir_Num - 1), Color);
    }
}

void Paint_DrawLine(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color,
                    DOT_PIXEL Line_width, LINE_STYLE Line_Style)
{
    if (Xstart > Paint.Width || Ystart > Paint.Height || Xend > Paint.Width || Yend > Paint.Height)
        return;

    uint16_t Xpoint = Xstart;
    uint16_t Ypoint = Ystart;
    const int32_t dx = Xend >= Xstart ? Xend - Xstart : Xstart - Xend;
    const int32_t dy = Yend >= Ystart ? Ystart - Yend : Yend - Ystart;
    const int XAddway = Xstart < Xend ? 1 : -1;
    const int YAddway = Ystart < Yend ? 1 : -1;
    int32_t Esp = dx + dy;
    uint8_t Dotted_Len = 0;

    for (;;) {
        Dotted_Len++;
        if (Line_Style == LINE_STYLE_DOTTED && Dotted_Len % 3 == 0) {
            // The gaps are painted in the opposite colour, not skipped.
            Paint_DrawPoint(Xpoint, Ypoint, Color ? BLACK : WHITE, Line_width, DOT_FILL_AROUND);
            Dotted_Len = 0;
        } else {
            Paint_DrawPoint(Xpoint, Ypoint, Color, Line_width, DOT_FILL_AROUND);
        }
        // The Y step sees the error term as the X step has just left it.
        if (2 * Esp >= dy) {
            if (Xpoint == Xend)
                break;
            Esp += dy;
            Xpoint = u16(Xpoint + XAddway);
        }
        if (2 * Esp <= dx) {
            if (Ypoint == Yend)
                break;
            Esp += dx;
            Ypoint = u16(Ypoint + YAddway);
        }
    }
}

void Paint_DrawRectangle(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color,
                         DOT_PIXEL Line_width, DRAW_FILL Draw_Fill)
{
    if (Xstart > Paint.Width || Ystart > Paint.Height || Xend > Paint.Width || Yend > Paint.Height)
        return;

    if (Draw_Fill == DRAW_FILL_FULL) {
        // Rows Ystart to Yend - 1: the fill stops one row above the outline's bottom edge.
        for (uint16_t Ypoint = Ystart; Ypoint < Yend; Ypoint++)
            Paint_DrawLine(Xstart, Ypoint, Xend, Ypoint, Color, Line_width, LINE_STYLE_SOLID);
    } else {
        Paint_DrawLine(Xstart, Ystart, Xend, Ystart, Color, Line_width, LINE_STYLE_SOLID);
        Paint_DrawLine(Xstart, Ystart, Xstart, Yend, Color, Line_width, LINE_STYLE_SOLID);
        Paint_DrawLine(Xend, Yend, Xend, Ystart, Color, Line_width, LINE_STYLE_SOLID);
        Paint_DrawLine(Xend, Yend, Xstart, Yend, Color, Line_width, LINE_STYLE_SOLID);
    }
}

void Paint_DrawCircle(uint16_t X_Center, uint16_t Y_Center, uint16_t Radius, uint16_t Color,
                      DOT_PIXEL Line_width, DRAW_FILL Draw_Fill)
{
    // A centre on the bottom edge is refused, one on the right edge is not.
    if (X_Center > Paint.Width || Y_Center >= Paint.Height)
        return;

    int16_t XCurrent = 0;
    int16_t YCurrent = static_cast<int16_t>(Radius);
    int16_t Esp = static_cast<int16_t>(3 - 2 * Radius);

    // The eight points of one step, one per octant, in drawing order.
    const auto octants = [&](int x, int y, DOT_PIXEL width) {
        Paint_DrawPoint(u16(X_Center + x), u16(Y_Center + y), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center - x), u16(Y_Center + y), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center - y), u16(Y_Center + x), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center - y), u16(Y_Center - x), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center - x), u16(Y_Center - y), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center + x), u16(Y_Center - y), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center + y), u16(Y_Center - x), Color, width, DOT_FILL_AROUND);
        Paint_DrawPoint(u16(X_Center + y), u16(Y_Center + x), Color, width, DOT_FILL_AROUND);
    };

    while (XCurrent <= YCurrent) {
        if (Draw_Fill == DRAW_FILL_FULL) {
            // A wider counter than YCurrent, so that a span ending at 32767 ends.
            for (int sCountY = XCurrent; sCountY <= YCurrent; sCountY++)
                octants(XCurrent, sCountY, DOT_PIXEL_1X1);
        } else {
            octants(XCurrent, YCurrent, Line_width);
        }
        if (Esp < 0) {
            Esp = static_cast<int16_t>(Esp + 4 * XCurrent + 6);
        } else {
            Esp = static_cast<int16_t>(Esp + 4 * (XCurrent - YCurrent) + 10);
            YCurrent = static_cast<int16_t>(YCurrent - 1);
        }
        XCurrent = static_cast<int16_t>(XCurrent + 1);
    }
}

} // extern "C"

/* --- text and numbers ---------------------------------------------------- */

namespace {

// One glyph cell of W x H from its first byte, one bit per pixel in rows of
// whole bytes (as a one-bit image row), the most significant bit leftmost.
// A WHITE background is transparent.
void draw_cell(const uint8_t *glyph, uint16_t W, uint16_t H, uint16_t X, uint16_t Y, uint16_t ink,
               uint16_t background)
{
    const uint8_t *p = glyph;
    for (uint16_t r = 0; r < H; r++) {
        for (uint16_t c = 0; c < W; c++) {
            const uint16_t x = u16(X + c);
            const uint16_t y = u16(Y + r);
            if (*p & (0x80 >> (c % 8)))
                Paint_SetPixel(x, y, ink);
            else if (background != WHITE)
                Paint_SetPixel(x, y, background);
            if (c % 8 == 7)
                p++;
        }
        if (W % 8 != 0)
            p++;
    }
}

const CH_CN *find_cn(const cFONT *font, const unsigned char *s, bool two_bytes)
{
    for (uint16_t i = 0; i < font->size; i++) {
        const CH_CN &e = font->table[i];
        if (static_cast<unsigned char>(e.index[0]) == s[0] &&
            (!two_bytes || static_cast<unsigned char>(e.index[1]) == s[1]))
            return &e;
    }
    return nullptr;
}

// Numbers are drawn with an integer part of up to 64 bits, which is exact for
// every double below 2^64, and with at most 9 decimals, which keeps the
// scaled fraction (at most 10^9) in a 32-bit integer.
constexpr double kNumLimit = 18446744073709551616.0; // 2^64
constexpr uint16_t kMaxDecimals = 9;

} // namespace

extern "C" {

void Paint_DrawChar(uint16_t Xpoint, uint16_t Ypoint, const char Acsii_Char, sFONT *Font,
                    uint16_t Color_Foreground, uint16_t Color_Background)
{
    if (Xpoint > Paint.Width || Ypoint > Paint.Height || Font == nullptr)
        return;
    // The fonts hold the codes 32 to 126 only; any other code draws nothing,
    // as a character missing from a glyph-table font does.
    const auto code = static_cast<unsigned char>(Acsii_Char);
    if (code < 32 || code > 126)
        return;
    const uint32_t offset = static_cast<uint32_t>(code - 32) * Font->Height * bytes_per_row(Font->Width, 2);
    draw_cell(Font->table + offset, Font->Width, Font->Height, Xpoint, Ypoint, Color_Foreground, Color_Background);
}

void Paint_DrawString_EN(uint16_t Xstart, uint16_t Ystart, const char *pString, sFONT *Font,
                         uint16_t Color_Foreground, uint16_t Color_Background)
{
    if (Xstart > Paint.Width || Ystart > Paint.Height || pString == nullptr || Font == nullptr)
        return;
    uint16_t Xpoint = Xstart;
    uint16_t Ypoint = Ystart;
    for (const char *p = pString; *p != '\0'; p++) {
        // A new line starts at the string's own left column; past the bottom
        // the text starts again over itself at the start position.
        if (Xpoint + Font->Width > Paint.Width) {
            Xpoint = Xstart;
            Ypoint = u16(Ypoint + Font->Height);
        }
        if (Ypoint + Font->Height > Paint.Height) {
            Xpoint = Xstart;
            Ypoint = Ystart;
        }
        Paint_DrawChar(Xpoint, Ypoint, *p, Font, Color_Background, Color_Foreground);
        Xpoint = u16(Xpoint + Font->Width);
    }
}

void Paint_DrawString_CN(uint16_t Xstart, uint16_t Ystart, const char *pString, cFONT *font,
                         uint16_t Color_Foreground, uint16_t Color_Background)
{
    if (pString == nullptr || font == nullptr)
        return;
    const auto *s = reinterpret_cast<const unsigned char *>(pString);
    uint32_t x = Xstart;
    while (*s != 0) {
        const bool two_bytes = *s >= 0x80;
        // A lead byte right before the terminator has no second byte: stop.
        if (two_bytes && s[1] == 0)
            break;
        if (const CH_CN *e = find_cn(font, s, two_bytes))
            draw_cell(reinterpret_cast<const uint8_t *>(e->matrix), font->Width, font->Height, u16(x), Ystart,
                      Color_Foreground, Color_Background);
        s += two_bytes ? 2 : 1;
        x += two_bytes ? font->Width : font->ASCII_Width;
    }
}

void Paint_DrawNum(uint16_t Xpoint, uint16_t Ypoint, double Nummber, sFONT *Font, uint16_t Digit,
                   uint16_t Color_Foreground, uint16_t Color_Background)
{
    if (Xpoint > Paint.Width || Ypoint > Paint.Height)
        return;

    char Num_Array[255] = {0}; // least significant character first
    char Str_Array[255] = {0}; // reading order, zero-terminated
    size_t len = 0;
    const auto append = [&](char ch) { Num_Array[len++] = ch; };

    // NaN, and magnitudes whose integer part does not fit 64 bits, have no
    // digits to draw: they are drawn as words.
    const bool negative = Nummber < 0;
    const double magnitude = negative ? -Nummber : Nummber;
    const char *word = nullptr;
    if (std::isnan(Nummber))
        word = "nan";
    else if (magnitude >= kNumLimit)
        word = negative ? "-inf" : "inf";
    if (word != nullptr) {
        Paint_DrawString_EN(Xpoint, Ypoint, word, Font, Color_Background, Color_Foreground);
        return;
    }

    // A negative number is drawn as a minus sign and the digits of its magnitude.
    const auto whole = static_cast<uint64_t>(magnitude);
    // Beyond 9 decimals the single-precision fraction holds no digits.
    const uint16_t decimals_drawn = Digit < kMaxDecimals ? Digit : kMaxDecimals;
    if (decimals_drawn > 0) {
        // Truncated, never rounded, and with single-precision error.
        float decimals = static_cast<float>(magnitude - static_cast<double>(whole));
        for (uint16_t i = 0; i < decimals_drawn; i++)
            decimals *= 10;
        auto t = static_cast<int32_t>(decimals);
        for (uint16_t i = 0; i < decimals_drawn; i++) {
            append(static_cast<char>('0' + t % 10));
            t /= 10;
        }
        append('.');
    }
    // A leading 0 when the integer part is 0: "0.5", and "0" for 0.
    uint64_t t = whole;
    do {
        append(static_cast<char>('0' + t % 10));
        t /= 10;
    } while (t != 0);
    if (negative)
        append('-');

    for (size_t i = 0; i < len; i++)
        Str_Array[i] = Num_Array[len - 1 - i];
    Paint_DrawString_EN(Xpoint, Ypoint, Str_Array, Font, Color_Background, Color_Foreground);
}

void Paint_DrawTime(uint16_t Xstart, uint16_t Ystart, PAINT_TIME *pTime, sFONT *Font, uint16_t Color_Foreground,
                    uint16_t Color_Background)
{
    static const char digits[] = "0123456789";
    if (pTime == nullptr || Font == nullptr)
        return;
    const uint16_t D = Font->Width;
    // Each field is drawn by its last two digits, so 123 shows as 23.
    const auto draw = [&](int x, char ch) {
        Paint_DrawChar(u16(Xstart + x), Ystart, ch, Font, Color_Background, Color_Foreground);
    };
    draw(0, digits[pTime->Hour / 10 % 10]);
    draw(D, digits[pTime->Hour % 10]);
    draw(D + D / 4 + D / 2, ':');
    draw(2 * D + D / 2, digits[pTime->Min / 10 % 10]);
    draw(3 * D + D / 2, digits[pTime->Min % 10]);
    draw(4 * D + D / 2 - D / 4, ':');
    draw(5 * D, digits[pTime->Sec / 10 % 10]);
    draw(6 * D, digits[pTime->Sec % 10]);
}

} // extern "C"
