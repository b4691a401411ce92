/*
 * Bitmap fonts. A glyph is Width x Height pixels, stored row by row from the
 * top; each row takes ceil(Width / 8) bytes, the most significant bit of the
 * first byte being the leftmost pixel; a set bit is ink.
 */
#ifndef OSTREL_FONTS_H
#define OSTREL_FONTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed-cell ASCII font: 95 glyphs for the codes 32 to 126, in code order. */
typedef struct _tFont {
    const uint8_t *table;
    uint16_t Width;  /* cell width, also the advance */
    uint16_t Height; /* cell height */
} sFONT;

/* One entry of a glyph-table font, keyed by two GB2312 bytes or by an ASCII
 * code followed by a zero byte. */
typedef struct {
    char index[2];
    char matrix[166];
} CH_CN;

/* Glyph-table font: a handful of Chinese characters and Latin letters. */
typedef struct {
    const CH_CN *table;
    uint16_t size;        /* number of entries */
    uint16_t ASCII_Width; /* advance after a one-byte character */
    uint16_t Width;       /* cell width, advance after a two-byte character */
    uint16_t Height;      /* cell height */
} cFONT;

extern sFONT Font24;
extern sFONT Font20;
extern sFONT Font16;
extern sFONT Font12;
extern sFONT Font8;

extern cFONT Font12CN;
extern cFONT Font24CN;

/* The glyph tables, sized so that sizeof gives their bytes (95 glyphs of
 * Height x ceil(Width / 8) bytes each) or their entries. */
extern const uint8_t Font24_Table[6840];
extern const uint8_t Font20_Table[3800];
extern const uint8_t Font16_Table[3040];
extern const uint8_t Font12_Table[1140];
extern const uint8_t Font8_Table[760];
extern const CH_CN Font12CN_Table[9];
extern const CH_CN Font24CN_Table[23];

#ifdef __cplusplus
}
#endif

#endif
