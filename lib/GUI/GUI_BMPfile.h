/*
 * BMP readers: load an uncompressed, bottom-up BMP file and draw it into the
 * image bound to the drawing library, with the picture's top-left pixel at
 * (Xstart, Ystart), exactly as Paint_SetPixel would draw it pixel by pixel.
 * Each reader reads and draws the picture one file row at a time, so that it
 * needs one row of memory whatever the header claims. Where the bound image
 * has rotation 0 or 180, a row goes straight into its memory row, whole bytes
 * at a time in a one-bit image.
 *
 * Console: "pixel = W * H\r\n" on standard output (the deeper grey and colour
 * readers add their own lines); pixel data that ends early is reported on
 * standard error, once for the row where it ran out and once for every later
 * row, and the unread part draws as a byte 0xFF decodes.
 *
 * Refusals (file that cannot be opened, wrong depth, file too short for its
 * headers, no pixel data at all, sizes beyond the 16-bit counters, top-down or
 * empty pictures, no memory) write one line naming the path and the reason on
 * standard error and end the process with status 1 through GUI_BMP_Fail.
 * Nothing is drawn then.
 *
 * A stream that cannot seek (a pipe, a FIFO) is read forward to the pixel
 * data; one whose data offset lies inside the headers is refused.
 */
#ifndef OSTREL_GUI_BMPFILE_H
#define OSTREL_GUI_BMPFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file records, little-endian in the file and read as they stand. */
#pragma pack(push, 1)
typedef struct BMP_FILE_HEADER {
    uint16_t bType;      /* signature; not examined */
    uint32_t bSize;      /* file size; not examined */
    uint16_t bReserved1;
    uint16_t bReserved2;
    uint32_t bOffset;    /* offset of the first pixel byte */
} BMPFILEHEADER;

typedef struct BMP_INFO {
    uint32_t biInfoSize;    /* not examined: 40 is assumed */
    uint32_t biWidth;
    uint32_t biHeight;      /* rows stored bottom-up */
    uint16_t biPlanes;
    uint16_t biBitCount;    /* decides which reader accepts the file */
    uint32_t biCompression; /* not examined: uncompressed is assumed */
    uint32_t bimpImageSize;
    uint32_t biXPelsPerMeter;
    uint32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} BMPINFOHEADER;

typedef struct RGB_QUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReversed; /* reserved; not examined */
} BMPRGBQUAD;
#pragma pack(pop)

/* One bit per pixel. A set bit draws black when palette entry 0 is white
 * (0xFF, 0xFF, 0xFF), white (0x00FF) otherwise; a clear bit the other colour. */
uint8_t GUI_ReadBmp(const char *path, uint16_t Xstart, uint16_t Ystart);
/* The one-bit reader for a player of 128 x 128 frames, drawing at (0, 0): no
 * console line at all; anything but a 128 x 128 one-bit BMP, and pixel data
 * that ends early, is refused through GUI_BMP_Fail (a stream of unknown size,
 * such as a pipe, may have drawn the rows before the end by then). */
uint8_t GUI_ReadBmp_Frame128(const char *path);
/* Four bits per pixel drawn as levels 0 to 3 (the top two bits of each value). */
uint8_t GUI_ReadBmp_4Gray(const char *path, uint16_t Xstart, uint16_t Ystart);
/* Four bits per pixel drawn as levels 0 to 15. */
uint8_t GUI_ReadBmp_16Gray(const char *path, uint16_t Xstart, uint16_t Ystart);
/* Sixteen bits per pixel, each little-endian value drawn unchanged. */
uint8_t GUI_ReadBmp_65K(const char *path, uint16_t Xstart, uint16_t Ystart);
/* 24 bits per pixel mapped to the colour indices 0 (black), 1 (white), 2 (green),
 * 3 (blue), 4 (red), 5 (yellow), 6 (orange); any other colour draws 0x00FF. */
uint8_t GUI_ReadBmp_RGB_7Color(const char *path, uint16_t Xstart, uint16_t Ystart);

/* Every reader returns 0 once the picture is drawn. */

/* Called with status 1 on a refusal. The default (NULL) is exit. A hook that
 * returns makes the reader return 1 without drawing; one that longjmps or
 * throws may do so, as the reader has released everything by then. */
typedef void (*GUI_BMP_ExitHook)(int status);
void GUI_BMP_SetExitHook(GUI_BMP_ExitHook hook);

typedef int (*GUI_BMP_StopHook)(void);
void GUI_BMP_SetStopHook(GUI_BMP_StopHook hook);
/* Asked when a blocking open or read is interrupted by a signal (EINTR): non-zero means stop: the
   reader releases everything and returns 1 without drawing and without a refusal message; zero (or
   no hook) retries the call. */
/* As the readers draw each row once it is read, the rows read before the
 * interruption are drawn; the rest of the picture is not. */

/* Writes "<path>: <reason>\n" on standard error (after flushing standard
 * output) and calls the exit hook with status 1. */
void GUI_BMP_Fail(const char *path, const char *reason);

#ifdef __cplusplus
}
#endif

#endif
