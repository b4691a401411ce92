/*
 * Drawing library: a frame image in memory, owned by the caller, and
 * everything drawn into it. All drawing goes through Paint_SetPixel, which maps
 * logical coordinates through rotation and mirroring to the stored bits.
 * Coordinates are 16-bit unsigned and wrap: a value below zero becomes large
 * and fails the range tests.
 */
#ifndef OSTREL_GUI_PAINT_H
#define OSTREL_GUI_PAINT_H

#include <stdint.h>

#include "fonts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor of the image being drawn. */
typedef struct {
    uint8_t *Image;        /* image memory, owned by the caller */
    uint16_t Width;        /* logical width (after rotation) */
    uint16_t Height;       /* logical height (after rotation) */
    uint16_t WidthMemory;  /* stored width in pixels */
    uint16_t HeightMemory; /* stored rows */
    uint16_t Color;        /* as given to Paint_NewImage; not used for drawing */
    uint16_t Rotate;       /* 0, 90, 180 or 270 */
    uint16_t Mirror;       /* a MIRROR_ value */
    uint16_t WidthByte;    /* bytes per stored row */
    uint16_t HeightByte;   /* stored rows, equal to HeightMemory */
    uint16_t Scale;        /* 2, 4, 16 or 65: levels per pixel (65: 16-bit colour) */
} PAINT;

extern PAINT Paint;

#define ROTATE_0   0
#define ROTATE_90  90
#define ROTATE_180 180
#define ROTATE_270 270

enum {
    MIRROR_NONE = 0x00,
    MIRROR_HORIZONTAL = 0x01,
    MIRROR_VERTICAL = 0x02,
    MIRROR_ORIGIN = 0x03,
};

#define WHITE 0xFFFF
#define BLACK 0x0000

/* Point size n: also the line width of lines, rectangles and outlines. */
typedef enum {
    DOT_PIXEL_1X1 = 1,
    DOT_PIXEL_2X2,
    DOT_PIXEL_3X3,
    DOT_PIXEL_4X4,
    DOT_PIXEL_5X5,
    DOT_PIXEL_6X6,
    DOT_PIXEL_7X7,
    DOT_PIXEL_8X8,
} DOT_PIXEL;

typedef enum {
    DOT_FILL_AROUND = 1, /* square of side 2n - 1 around the point */
    DOT_FILL_RIGHTUP,    /* square of side n growing to larger X and Y */
} DOT_STYLE;

typedef enum {
    LINE_STYLE_SOLID = 0,
    LINE_STYLE_DOTTED, /* every third point in the opposite colour */
} LINE_STYLE;

typedef enum {
    DRAW_FILL_EMPTY = 0,
    DRAW_FILL_FULL,
} DRAW_FILL;

typedef struct {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
    uint8_t Hour;
    uint8_t Min;
    uint8_t Sec;
} PAINT_TIME;

/* --- image model --------------------------------------------------------- */

/* Binds image and sets every field of Paint: scale 2, no mirroring; Width and
 * Height are swapped unless Rotate is 0 or 180. The memory is not touched. */
void Paint_NewImage(uint8_t *image, uint16_t Width, uint16_t Height, uint16_t Rotate, uint16_t Color);
/* Binds other memory of the same geometry. */
void Paint_SelectImage(uint8_t *image);
/* 0, 90, 180 or 270; anything else is ignored. Width and Height stay. */
void Paint_SetRotate(uint16_t Rotate);
/* 2, 4, 16 or 65; recomputes WidthByte. Anything else is ignored. */
void Paint_SetScale(uint8_t scale);
/* 0 to 3 (MIRROR_ values); anything else is ignored. */
void Paint_SetMirroring(uint8_t mirror);
/* One pixel in logical coordinates; points outside the image are dropped. */
void Paint_SetPixel(uint16_t Xpoint, uint16_t Ypoint, uint16_t Color);
/* Fills the whole stored image with Color, byte-wise. */
void Paint_Clear(uint16_t Color);
/* Sets every pixel of [Xstart, Xend) x [Ystart, Yend), logical coordinates. */
void Paint_ClearWindows(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color);
/* Copies WidthByte x HeightByte bytes into the image, as stored (nothing
 * from a null buffer). */
void Paint_DrawBitMap(const unsigned char *image_buffer);
/* The same from the Region-th block (counted from 1) of image_buffer. */
void Paint_DrawBitMap_Block(const unsigned char *image_buffer, uint8_t Region);

/* --- primitives: coordinates 1..Width land on pixels 0..Width-1 ---------- */

void Paint_DrawPoint(uint16_t Xpoint, uint16_t Ypoint, uint16_t Color, DOT_PIXEL Dot_Pixel, DOT_STYLE Dot_Style);
void Paint_DrawLine(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color,
                    DOT_PIXEL Line_width, LINE_STYLE Line_Style);
void Paint_DrawRectangle(uint16_t Xstart, uint16_t Ystart, uint16_t Xend, uint16_t Yend, uint16_t Color,
                         DOT_PIXEL Line_width, DRAW_FILL Draw_Fill);
void Paint_DrawCircle(uint16_t X_Center, uint16_t Y_Center, uint16_t Radius, uint16_t Color,
                      DOT_PIXEL Line_width, DRAW_FILL Draw_Fill);

/* --- text and numbers: the point given is the top-left pixel of the first cell
 * Each glyph cell is drawn whole: its set bits in the ink colour, the others
 * in the background colour, unless that background colour is WHITE, which
 * leaves them as they are (transparent text). A null string, font or time
 * draws nothing. */

/* Ink Color_Foreground; transparent when Color_Background is WHITE. */
void Paint_DrawChar(uint16_t Xpoint, uint16_t Ypoint, const char Acsii_Char, sFONT *Font,
                    uint16_t Color_Foreground, uint16_t Color_Background);
/* The colours are handed on exchanged: ink Color_Background, and transparent
 * when Color_Foreground is WHITE. */
void Paint_DrawString_EN(uint16_t Xstart, uint16_t Ystart, const char *pString, sFONT *Font,
                         uint16_t Color_Foreground, uint16_t Color_Background);
/* Ink Color_Foreground; transparent when Color_Background is WHITE. */
void Paint_DrawString_CN(uint16_t Xstart, uint16_t Ystart, const char *pString, cFONT *font,
                         uint16_t Color_Foreground, uint16_t Color_Background);
/* Ink Color_Foreground; transparent when Color_Background is WHITE. */
void Paint_DrawNum(uint16_t Xpoint, uint16_t Ypoint, double Nummber, sFONT *Font, uint16_t Digit,
                   uint16_t Color_Foreground, uint16_t Color_Background);
/* The colours are handed on exchanged: ink Color_Background, and transparent
 * when Color_Foreground is WHITE. */
void Paint_DrawTime(uint16_t Xstart, uint16_t Ystart, PAINT_TIME *pTime, sFONT *Font,
                    uint16_t Color_Foreground, uint16_t Color_Background);

#ifdef __cplusplus
}
#endif

#endif
