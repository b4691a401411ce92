#!/usr/bin/env python3
"""Converts X11 bitmap fonts packaged in Debian into the seven font units of
lib/Fonts (font8.cpp ... font24CN.cpp).

usage: fontgen.py [--fonts DIR] [--check] OUTDIR

Writes the units into OUTDIR (normally lib/Fonts). With --check, writes
nothing and fails when a unit in OUTDIR differs from what it would write
(status 1), or reports 77 (skipped) when a source font is not installed.
The source fonts are read from DIR (default /usr/share/fonts/X11); see
README.md beside this file for the packages that hold them.
"""

import argparse
import os
import sys
import textwrap
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcf import PcfError, PcfFont  # noqa: E402

REGENERATE = "python3 tools/fontgen/fontgen.py lib/Fonts"


class FontgenError(Exception):
    pass


class MissingFont(FontgenError):
    pass


SKIPPED = 77  # what test runners take for a skipped test


@dataclass(frozen=True)
class Source:
    path: str  # under the font directory
    title: str
    package: str
    licence: str


# Each licence in full: lib/Fonts/NOTICE.
ADOBE = ("Copyright 1984-1989, 1994 Adobe Systems Inc., 1988, 1994 Digital Equipment Corp.; "
         "free to use, modify and distribute with its notice")

SOURCES = {
    "5x7": Source("misc/5x7.pcf.gz", "misc-fixed 5x7", "xfonts-base", "Public domain"),
    "clR7x12": Source("misc/clR7x12.pcf.gz", "Schumacher Clean 7x12", "xfonts-base",
                      "Copyright 1989 Dale Schumacher; free to use, modify and distribute "
                      "with its notice"),
    "courB10": Source("100dpi/courB10.pcf.gz", "Adobe Courier Bold 14 px", "xfonts-100dpi", ADOBE),
    "courB14": Source("100dpi/courB14.pcf.gz", "Adobe Courier Bold 20 px", "xfonts-100dpi", ADOBE),
    "courB18": Source("100dpi/courB18.pcf.gz", "Adobe Courier Bold 25 px", "xfonts-100dpi", ADOBE),
    "helvB12": Source("100dpi/helvB12.pcf.gz", "Adobe Helvetica Bold 17 px", "xfonts-100dpi", ADOBE),
    "helvB24": Source("100dpi/helvB24.pcf.gz", "Adobe Helvetica Bold 34 px", "xfonts-100dpi", ADOBE),
    "unifont": Source("misc/unifont.pcf.gz", "GNU Unifont 16x16", "xfonts-unifont",
                      "Copyright 1998-2022 Roman Czyborra, Paul Hardy et al.; taken under the "
                      "SIL Open Font License 1.1, one of its two licences"),
}


@dataclass(frozen=True)
class Style:
    """Where the glyphs of one source land in a cell: the pen sits `left`
    columns in, on the baseline below row `baseline - 1`. A glyph taller than
    `rows` (when given) loses rows first: the two most alike neighbouring rows
    are merged until it fits. `scale` then repeats each pixel, and the ink of
    the characters in `bold` is smeared one column to the right."""
    source: str
    baseline: int
    left: int
    rows: int = 0
    scale: int = 1
    bold: str = ""


@dataclass(frozen=True)
class Limits:
    """Rows and columns (first, last) that may hold ink."""
    rows: tuple
    cols: tuple

    def check(self, r, c, what):
        if not (self.rows[0] <= r <= self.rows[1] and self.cols[0] <= c <= self.cols[1]):
            raise FontgenError(f"{what}: ink at row {r}, column {c} lies outside "
                               f"rows {self.rows} and columns {self.cols}")


@dataclass(frozen=True)
class AsciiFont:
    name: str
    width: int
    height: int
    style: Style
    fixed: dict = field(default_factory=dict)  # character -> glyph bytes, drawn here


@dataclass(frozen=True)
class TableFont:
    name: str
    width: int
    height: int
    ascii_width: int
    chars: str  # the entries, in table order
    hanzi: Style
    hanzi_limits: Limits
    latin: Style
    latin_limits: Limits
    fixed: dict = field(default_factory=dict)


ASCII_FONTS = [
    AsciiFont("Font8", 5, 8, Style("5x7", baseline=6, left=0), fixed={
        "A": bytes([0x60, 0x20, 0x50, 0x70, 0x88, 0xD8, 0x00, 0x00])}),
    AsciiFont("Font12", 7, 12, Style("clR7x12", baseline=9, left=0), fixed={
        "0": bytes([0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00, 0x00, 0x00])}),
    AsciiFont("Font16", 11, 16, Style("courB10", baseline=11, left=2), fixed={
        "A": bytes([0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x0F, 0x00, 0x09, 0x00, 0x19, 0x80,
                    0x19, 0x80, 0x1F, 0x80, 0x30, 0xC0, 0x30, 0xC0, 0x79, 0xE0] + [0x00] * 10)}),
    AsciiFont("Font20", 14, 20, Style("courB14", baseline=15, left=2)),
    AsciiFont("Font24", 17, 24, Style("courB18", baseline=19, left=0)),
]

TABLE_FONTS = [
    TableFont("Font12CN", 16, 21, 11, "你好树莓派abcA",
              hanzi=Style("unifont", baseline=18, left=0, rows=15),
              hanzi_limits=Limits((4, 18), (0, 15)),
              # b and c take on the weight of the a; the A is wide enough as it is.
              latin=Style("helvB12", baseline=17, left=0, bold="bc"),
              latin_limits=Limits((4, 18), (0, 10)),
              fixed={"a": bytes([0x00] * 16 + [0x3E, 0x00, 0x67, 0x00, 0x07, 0x80, 0x0F, 0x80,
                                               0x7F, 0x80, 0xE3, 0x80, 0xE7, 0x80, 0xE7, 0x80,
                                               0x7F, 0x80] + [0x00] * 8)}),
    TableFont("Font24CN", 32, 41, 24, "你好微软雅黑此字体下对应的点阵为树莓派Aabc",
              hanzi=Style("unifont", baseline=33, left=0, scale=2),
              hanzi_limits=Limits((5, 36), (0, 31)),
              latin=Style("helvB24", baseline=33, left=0), latin_limits=Limits((7, 32), (0, 22))),
]


def row_bytes(width):
    return (width + 7) // 8


def decode(data, width, height):
    """Glyph bytes as stored in a table -> rows of booleans."""
    stride = row_bytes(width)
    if len(data) != stride * height:
        raise FontgenError(f"fixed glyph has {len(data)} bytes, not {stride * height}")
    return [[bool(data[r * stride + (x >> 3)] & (0x80 >> (x & 7))) for x in range(width)]
            for r in range(height)]


def encode(cell):
    out = bytearray()
    for row in cell:
        packed = bytearray(row_bytes(len(row)))
        for x, ink in enumerate(row):
            if ink:
                packed[x >> 3] |= 0x80 >> (x & 7)
        out += packed
    return bytes(out)


def squeeze(rows, height):
    rows = [list(r) for r in rows]
    while len(rows) > height:
        i = min(range(len(rows) - 1), key=lambda i: sum(a != b for a, b in zip(rows[i], rows[i + 1])))
        rows[i:i + 2] = [[a or b for a, b in zip(rows[i], rows[i + 1])]]
    return rows


def place(glyph, char, style, width, height, limits, what):
    """Draws a source glyph into an empty cell; ink beyond the limits is an
    error, never silently cut off."""
    cell = [[False] * width for _ in range(height)]
    top = style.baseline - glyph.ascent * style.scale
    left = style.left + glyph.left * style.scale
    rows = squeeze(glyph.rows, style.rows) if style.rows else glyph.rows
    smear = 1 if char in style.bold else 0
    for y, row in enumerate(rows):
        for x, ink in enumerate(row):
            if not ink:
                continue
            for dy in range(style.scale):
                for dx in range(style.scale + smear):
                    r, c = top + y * style.scale + dy, left + x * style.scale + dx
                    limits.check(r, c, what)
                    cell[r][c] = True
    return cell


class Fonts:
    """The source fonts, each opened once."""

    def __init__(self, directory):
        self.directory = directory
        self._open = {}

    def glyph(self, key, char):
        if key not in self._open:
            path = os.path.join(self.directory, SOURCES[key].path)
            if not os.path.exists(path):
                raise MissingFont(f"{path} not found: install the Debian package "
                                   f"{SOURCES[key].package}, or point --fonts at its fonts")
            self._open[key] = PcfFont(path)
        g = self._open[key].glyph(ord(char))
        if g is None:
            raise FontgenError(f"{SOURCES[key].path} has no glyph for {char!r}")
        return g


def cell_of(fonts, char, style, width, height, limits, fixed, what):
    if char in fixed:
        cell = decode(fixed[char], width, height)
        for r, row in enumerate(cell):
            for c, ink in enumerate(row):
                if ink:
                    limits.check(r, c, what)
        return cell
    return place(fonts.glyph(style.source, char), char, style, width, height, limits, what)


def art(row):
    return "".join("#" if ink else "." for ink in row)


def hex_row(packed, quote):
    if quote:
        return ", ".join(f"'\\x{b:02X}'" for b in packed)
    return ", ".join(f"0x{b:02X}" for b in packed)


def glyph_lines(cell, indent, quote=False):
    """One source line per glyph row: the bytes, then the pixels as a comment."""
    stride = row_bytes(len(cell[0]))
    packed = encode(cell)
    return [f"{indent}{hex_row(packed[r * stride:(r + 1) * stride], quote)}, // {art(row)}"
            for r, row in enumerate(cell)]


def treatment(style):
    steps = [f"baseline under row {style.baseline - 1}, pen at column {style.left}"]
    if style.rows:
        steps.append(f"alike rows merged down to {style.rows}")
    if style.scale > 1:
        steps.append(f"scaled {style.scale} times")
    if style.bold:
        steps.append(f"{' and '.join(style.bold)} emboldened")
    return "; ".join(steps)


def header(sources, fixed):
    lines = [
        "// Generated by tools/fontgen/fontgen.py; change the tool, not this file.",
        f"// Regenerate with: {REGENERATE}",
    ]
    for role, style in sources:
        s = SOURCES[style.source]
        text = (f"{role}: {s.title}, {s.path} of Debian's {s.package} "
                f"({treatment(style)}). {s.licence}.")
        lines += textwrap.wrap(text, 96, initial_indent="// ", subsequent_indent="//   ")
    if fixed:
        chars = " and ".join(sorted(fixed))
        lines.append(f"// The glyph of {chars} is given in the tool, not converted.")
    lines.append("// The licences in full: lib/Fonts/NOTICE.")
    return lines + ['', '#include "fonts.h"', '']


def ascii_unit(fonts, font):
    limits = Limits((0, font.height - 1), (0, font.width - 1))
    lines = header([("Glyphs", font.style)], font.fixed)
    lines.append(f"const uint8_t {font.name}_Table[] = {{")
    for code in range(32, 127):
        char = chr(code)
        what = f"{font.name} {char!r}"
        cell = cell_of(fonts, char, font.style, font.width, font.height, limits, font.fixed, what)
        offset = (code - 32) * font.height * row_bytes(font.width)
        shown = "space" if char == " " else char
        lines.append(f"    // {shown} ({code}), byte {offset}")
        lines += glyph_lines(cell, "    ")
    lines += ["};", "", f"sFONT {font.name} = {{{font.name}_Table, {font.width}, {font.height}}};"]
    return lines


def table_unit(fonts, font):
    lines = header([("Chinese glyphs", font.hanzi), ("Latin glyphs", font.latin)], font.fixed)
    lines.append(f"const CH_CN {font.name}_Table[] = {{")
    for i, char in enumerate(font.chars):
        what = f"{font.name} {char}"
        if ord(char) < 0x80:
            key, style, limits = [char, "\0"], font.latin, font.latin_limits
        else:
            key, style, limits = list(char.encode("gb2312").decode("latin-1")), font.hanzi, \
                font.hanzi_limits
        cell = cell_of(fonts, char, style, font.width, font.height, limits, font.fixed, what)
        key_text = ", ".join(f"'\\x{ord(b):02X}'" for b in key)
        lines.append(f"    {{{{{key_text}}}, // entry {i}: {char}")
        lines.append("     {")
        lines += glyph_lines(cell, "      ", quote=True)
        lines.append("     }},")
    lines += ["};", "",
              f"cFONT {font.name} = {{{font.name}_Table, {len(font.chars)}, {font.ascii_width}, "
              f"{font.width}, {font.height}}};"]
    return lines


def units(font_dir):
    """File name -> contents of every unit."""
    fonts = Fonts(font_dir)
    out = {}
    for font in ASCII_FONTS:
        out[f"font{font.name[4:]}.cpp"] = ascii_unit(fonts, font)
    for font in TABLE_FONTS:
        out[f"font{font.name[4:]}.cpp"] = table_unit(fonts, font)
    return {name: "\n".join(lines) + "\n" for name, lines in out.items()}


def main(argv):
    parser = argparse.ArgumentParser(
        description="Convert X11 bitmap fonts into the font units of lib/Fonts.")
    parser.add_argument("outdir", help="where the units go (normally lib/Fonts)")
    parser.add_argument("--fonts", default="/usr/share/fonts/X11",
                        help="directory of the X11 fonts (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if a unit in OUTDIR is not what would be "
                             "written; exit 77 when a source font is missing")
    args = parser.parse_args(argv)
    try:
        generated = units(args.fonts)
    except MissingFont as e:
        print(f"fontgen: {e}", file=sys.stderr)
        return SKIPPED if args.check else 1
    except (FontgenError, PcfError, OSError) as e:
        print(f"fontgen: {e}", file=sys.stderr)
        return 1
    stale = []
    for name, text in generated.items():
        path = os.path.join(args.outdir, name)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                stale.append(path)
            continue
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        except OSError as e:
            print(f"fontgen: {e}", file=sys.stderr)
            return 1
    if stale:
        print("fontgen: not what the tool generates: " + ", ".join(stale), file=sys.stderr)
        print(f"fontgen: regenerate with: {REGENERATE}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
