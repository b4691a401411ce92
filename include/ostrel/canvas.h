/*
 * A canvas: one-bit drawing over a caller's buffer, 0-based, in the image
 * format of the panel API (rows from the top, `stride` bytes a row, the most
 * significant bit the leftmost pixel, a 1 bit lit). For the panel: a buffer
 * of 2048 bytes, width 128, height 128, stride 16, handed to
 * ostrel_panel_show as it is.
 *
 * Coordinates grow right and down from (0, 0) at the top left; a rectangle
 * is x, y, width, height. Every operation takes any int coordinate and size:
 * what it draws is exactly the shape's pixels that fall on the canvas, the
 * rest is dropped, and it costs no more than the pixels on the canvas. A
 * shape with a width, height or radius below zero, or of zero width or
 * height, is empty. Nothing here allocates, prints or keeps state beyond the
 * canvas record.
 *
 * Colours: OSTREL_DARK clears pixels, OSTREL_LIT lights them, OSTREL_XOR
 * inverts every pixel of the shape exactly once (corners and joins of an
 * outline included). Any other colour value draws nothing.
 */
#ifndef OSTREL_CANVAS_H
#define OSTREL_CANVAS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OSTREL_DARK 0
#define OSTREL_LIT 1
#define OSTREL_XOR 2

typedef struct ostrel_canvas {
    uint8_t *buffer;
    int width, height; /* pixels */
    int stride;        /* bytes a row */
} ostrel_canvas;

/* Binds the canvas to buffer, which must hold height rows of stride bytes.
 * The buffer is not cleared. A NULL buffer, a size below zero or a stride
 * below ceil(width / 8) gives an empty canvas (0 x 0), on which every
 * operation draws nothing. */
void ostrel_canvas_init(ostrel_canvas *canvas, uint8_t *buffer, int width, int height, int stride);

/* Every pixel of the canvas in colour (OSTREL_XOR inverts them all). */
void ostrel_canvas_clear(ostrel_canvas *canvas, int colour);

/* The pixel at (x, y); ostrel_canvas_get returns 1 for lit, 0 for dark and
 * for any point outside the canvas. */
void ostrel_canvas_pixel(ostrel_canvas *canvas, int x, int y, int colour);
int ostrel_canvas_get(const ostrel_canvas *canvas, int x, int y);

/* w pixels to the right of (x, y), that pixel included; h pixels down. */
void ostrel_canvas_hline(ostrel_canvas *canvas, int x, int y, int w, int colour);
void ostrel_canvas_vline(ostrel_canvas *canvas, int x, int y, int h, int colour);

/* From (x0, y0) to (x1, y1), both ends drawn: one pixel in each column (or,
 * when the line is steeper than 45 degrees, in each row), the one nearest the
 * ideal line; at an exact tie the one farther from (x0, y0). */
void ostrel_canvas_line(ostrel_canvas *canvas, int x0, int y0, int x1, int y1, int colour);

/* The outline of the rectangle, one pixel wide, inside it. */
void ostrel_canvas_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int colour);
void ostrel_canvas_fill_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int colour);

/* The outline of the rectangle with its corners rounded to radius r (0: a
 * plain rectangle; larger than fits: as round as fits, (min(w, h) - 1) / 2). */
void ostrel_canvas_round_rect(ostrel_canvas *canvas, int x, int y, int w, int h, int r, int colour);

/* Centred on (cx, cy), 2r + 1 pixels across. The circle is the pixels whose
 * centres lie within half a pixel of the ideal circle of radius r; the disc
 * is those within r + 1/2 of the centre. Radius 0 is the centre pixel. */
void ostrel_canvas_circle(ostrel_canvas *canvas, int cx, int cy, int r, int colour);
void ostrel_canvas_disc(ostrel_canvas *canvas, int cx, int cy, int r, int colour);

/* Draws a one-bit bitmap of w x h pixels in the canvas's format (stride
 * bytes a row, stride at least ceil(w / 8)) with its top left at (x, y): its
 * 1 bits in colour, its 0 bits dark, or left as they are when transparent is
 * non-zero. Only the bytes of its w x h pixels are read. */
void ostrel_canvas_blit(ostrel_canvas *canvas, int x, int y, const uint8_t *bits, int w, int h, int stride,
                        int colour, int transparent);

/* Inverts every pixel of the rectangle. */
void ostrel_canvas_invert(ostrel_canvas *canvas, int x, int y, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
