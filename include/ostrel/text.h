/*
 * Fonts and text on a canvas (ostrel/canvas.h): UTF-8 text in fonts read
 * from files (BDF, PCF, .pcf.gz, TrueType and OpenType) or built in, one
 * line at a time or wrapped in a box.
 *
 * A font has an ascent (pixels above the baseline) and a descent (below);
 * its height, ascent + descent, is the distance between lines. A line of
 * text drawn at (x, y) has its baseline ascent pixels below y. Glyphs are
 * looked up in a font, then in the fonts behind it (ostrel_font_fallback); a
 * font's ascent and descent are the largest of those fonts', so that a line
 * holds every glyph it can draw.
 *
 * Text is UTF-8. Each ill-formed part of it (each maximal ill-formed
 * subpart, as Unicode defines them) and each code point that no font has a
 * glyph for draws one replacement box; the control characters U+0000 to
 * U+001F and U+007F to U+009F draw nothing and take no room. Nothing is read
 * past the string's terminating zero.
 *
 * Glyphs are kept once read or rendered, per font. A font is used from one
 * thread at a time; nothing here prints.
 */
#ifndef OSTREL_TEXT_H
#define OSTREL_TEXT_H

#include <stddef.h>

#include "ostrel/canvas.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ostrel_font ostrel_font;

/* Opens a font file: BDF, PCF (also gzip-compressed, .pcf.gz) or any font
 * FreeType reads (TrueType, OpenType), told apart by their contents. Outline
 * fonts are rendered one bit a pixel at pixel_size pixels to the em (1 to
 * 256); bitmap fonts ignore it. Bitmap fonts must be encoded in Unicode
 * (ISO10646) or ISO8859-1. Returns NULL with the reason in err (errlen bytes,
 * its NUL counted; err may be NULL) when the file cannot be read or is not a
 * sound font: truncated, a glyph larger than 256 x 256 pixels, more than
 * 65536 glyphs, or any count, size or offset that does not agree with the
 * file. */
ostrel_font *ostrel_font_open(const char *path, int pixel_size, char *err, size_t errlen);

/* The built-in fonts of lib/Fonts by height: 8, 12, 16, 20 or 24 (NULL for
 * any other). Those of 12 and 24 hold the Chinese characters of Font12CN and
 * Font24CN beside their ASCII ones (so their ascent and descent are larger
 * than the ASCII cells alone). They live as long as the program. */
const ostrel_font *ostrel_font_builtin(int height);

/* Glyphs missing in font are looked for in next (and in the fonts behind
 * next); NULL removes the fallback. next must outlive font's use. Returns 0,
 * or 1 (nothing changed) when font is NULL or built in, or when next is font
 * or falls back to it. */
int ostrel_font_fallback(ostrel_font *font, const ostrel_font *next);

/* Frees a font opened by ostrel_font_open. NULL and built-in fonts are
 * allowed and left alone. */
void ostrel_font_close(ostrel_font *font);

/* Height (ascent + descent) and ascent in pixels; 0 for NULL. */
int ostrel_font_height(const ostrel_font *font);
int ostrel_font_ascent(const ostrel_font *font);

/* Draws one line of text with the top left of its box at (x, y): only the
 * glyphs' 1 bits, in colour (OSTREL_DARK, _LIT or _XOR), clipped to the
 * canvas. Returns the line's advance in pixels (the sum of the glyphs'
 * advances), as ostrel_text_width does; 0 when an argument is NULL. */
int ostrel_text_draw(ostrel_canvas *canvas, int x, int y, const char *utf8, const ostrel_font *font, int colour);
int ostrel_text_width(const char *utf8, const ostrel_font *font);

/* Flags of ostrel_text_box: one horizontal alignment, one vertical, and
 * OSTREL_ELLIPSIS. 0 is left and top. */
#define OSTREL_ALIGN_LEFT 0x00
#define OSTREL_ALIGN_CENTER 0x01
#define OSTREL_ALIGN_RIGHT 0x02
#define OSTREL_VALIGN_TOP 0x00
#define OSTREL_VALIGN_MIDDLE 0x04
#define OSTREL_VALIGN_BOTTOM 0x08
#define OSTREL_ELLIPSIS 0x10

/* Draws text wrapped into the box of w x h pixels at (x, y). Lines break
 * greedily at spaces (the spaces at a break are not drawn) and between CJK
 * characters; a word longer than the line is broken where it no longer fits
 * (a line holds at least one character); "\n" ends a line, and a "\n" at the
 * very end starts no new one. A line fits when its advance is at most w.
 * Lines are ostrel_font_height apart, and only those that fit whole within h
 * are drawn; empty lines count. With OSTREL_ELLIPSIS, when lines are left
 * over the last one drawn ends with "…" (or "..." where the fonts lack it),
 * as much of it kept as fits in w with it. Centred lines and blocks put the
 * odd pixel right and below. Returns the lines drawn (0 when an argument is
 * NULL or w or h is not above 0). */
int ostrel_text_box(ostrel_canvas *canvas, int x, int y, int w, int h, const char *utf8, const ostrel_font *font,
                    int colour, int flags);

#ifdef __cplusplus
}
#endif

#endif
