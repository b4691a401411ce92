#include "GUI_Paint.h"

#include <cstddef>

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
    if (Xpoint >= Paint.Width || Ypoint >= Paint.Height || Paint.Image == nullptr)
        return;

    uint16_t X, Y;
    switch (Paint.Rotate) {
    case 0:
        X = Xpoint;
        Y = Ypoint;
        break;
    case 90:
        X = static_cast<uint16_t>(Paint.WidthMemory - Ypoint - 1);
        Y = Xpoint;
        break;
    case 180:
        X = static_cast<uint16_t>(Paint.WidthMemory - Xpoint - 1);
        Y = static_cast<uint16_t>(Paint.HeightMemory - Ypoint - 1);
        break;
    case 270:
        X = Ypoint;
        Y = static_cast<uint16_t>(Paint.HeightMemory - Xpoint - 1);
        break;
    default:
        return;
    }

    switch (Paint.Mirror) {
    case MIRROR_NONE:
        break;
    case MIRROR_HORIZONTAL:
        X = static_cast<uint16_t>(Paint.WidthMemory - X - 1);
        break;
    case MIRROR_VERTICAL:
        Y = static_cast<uint16_t>(Paint.HeightMemory - Y - 1);
        break;
    case MIRROR_ORIGIN:
        X = static_cast<uint16_t>(Paint.WidthMemory - X - 1);
        Y = static_cast<uint16_t>(Paint.HeightMemory - Y - 1);
        break;
    default:
        return;
    }

    // A rotation changed after Paint_NewImage can swap the axes of a
    // non-square image; the logical test above no longer covers that.
    if (X >= Paint.WidthMemory || Y >= Paint.HeightMemory)
        return;

    uint8_t *row = Paint.Image + static_cast<size_t>(Y) * Paint.WidthByte;
    switch (Paint.Scale) {
    case 2: {
        uint8_t &b = row[X / 8];
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (X % 8));
        b = Color == 0 ? static_cast<uint8_t>(b & ~mask) : static_cast<uint8_t>(b | mask);
        break;
    }
    case 4: {
        const int k = 2 * (X % 4);
        uint8_t &b = row[X / 4];
        const uint8_t level = Color & 0x03;
        b = static_cast<uint8_t>((b & ~(0xC0 >> k)) | ((level << 6) >> k));
        break;
    }
    case 16: {
        const int k = 4 * (X % 2);
        uint8_t &b = row[X / 2];
        const uint8_t level = Color & 0x0F;
        b = static_cast<uint8_t>((b & ~(0xF0 >> k)) | ((level << 4) >> k));
        break;
    }
    case 65:
        row[2 * X] = static_cast<uint8_t>(Color >> 8);
        row[2 * X + 1] = static_cast<uint8_t>(Color & 0xFF);
        break;
    default:
        break;
    }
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
        for (size_t i = 0; i < n; i++)
            p[i] = static_cast<uint8_t>(Color & 0xFF);
        break;
    case 16: {
        const uint8_t level = Color & 0x0F;
        for (size_t i = 0; i < n; i++)
            p[i] = static_cast<uint8_t>((level << 4) | level);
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
    if (Region == 0 || Paint.Image == nullptr)
        return;
    const size_t n = image_bytes();
    const unsigned char *src = image_buffer + (Region - 1) * n;
    for (size_t i = 0; i < n; i++)
        Paint.Image[i] = src[i];
}

} // extern "C"
