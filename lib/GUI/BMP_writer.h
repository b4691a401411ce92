/*
 * BMP writer: uncompressed, bottom-up BMP files of 1, 4, 16 or 24 bits per
 * pixel, which the readers of GUI_BMPfile.h read back exactly.
 *
 * Every function returns 0 on success, or -1 with errno set (EINVAL for an
 * argument it cannot write, otherwise the system's reason). A file is written
 * under a temporary name in the same directory and renamed into place, so the
 * final name never holds a half-written file; on failure nothing is left. A
 * FIFO or a device is written into instead of being replaced.
 */
#ifndef OSTREL_BMP_WRITER_H
#define OSTREL_BMP_WRITER_H

#include <stdint.h>

#include "GUI_BMPfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A picture in the file's own pixel encoding, rows top first, without fill:
 * 1 bit: most significant bit leftmost, a bit is a palette index;
 * 4 bits: the high half of a byte leftmost, a half is a palette index;
 * 16 bits: one little-endian value a pixel;
 * 24 bits: blue, green, red a pixel. */
typedef struct {
    uint16_t Width;             /* pixels, 1 to 65535 */
    uint16_t Height;            /* rows, 1 to 65535 */
    uint16_t BitCount;          /* 1, 4, 16 or 24 */
    const uint8_t *Rows;        /* Height rows */
    uint32_t RowStride;         /* bytes from one row of Rows to the next, at least its pixel bytes */
    const BMPRGBQUAD *Palette;  /* 2 entries (1 bit) or 16 (4 bits); NULL: black and white for
                                   1 bit, a ramp of 16 greys from black for 4 bits; unused otherwise */
} BMP_PICTURE;

int BMP_Write(const char *path, const BMP_PICTURE *picture);

/* An image in the drawing library's stored layout (rows of WidthByte bytes, as
 * Paint_NewImage and Paint_SetScale compute it for this width and scale):
 * scale 2 becomes 1 bit with the palette black, white (a set bit is white);
 * scale 16 becomes 4 bits, a level being its palette index; scale 4 becomes
 * 4 bits, level L as index 5 * L (what the four-grey reader turns back into
 * L); scale 65 becomes 16 bits. */
int BMP_WriteImage(const char *path, const uint8_t *image, uint16_t width, uint16_t height, uint16_t scale);

/* The image bound to the drawing library, as stored (memory coordinates). */
int BMP_WritePaint(const char *path);

/* A 128 x 128 one-bit frame of 2048 bytes, rows of 16 bytes top first, most
 * significant bit leftmost, a set bit white. */
int BMP_WriteFrame128(const char *path, const uint8_t *frame);

#ifdef __cplusplus
}
#endif

#endif
