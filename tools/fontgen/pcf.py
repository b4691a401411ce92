"""Reader for X11 PCF bitmap fonts (plain or gzip-compressed).

Only what a converter needs: the glyph bitmaps with their metrics, looked up
by encoding.
"""

import gzip
import struct
import zlib

METRICS = 1 << 2
BITMAPS = 1 << 3
BDF_ENCODINGS = 1 << 5

_COMPRESSED_METRICS = 0x100
_BYTE_MSB = 1 << 2
_BIT_MSB = 1 << 3


class PcfError(Exception):
    pass


class Glyph:
    """One glyph: rows of ink as lists of booleans, with X11 metrics.

    The bitmap's top row is `ascent` pixels above the baseline; its left
    column is `left` pixels right of the pen position."""

    def __init__(self, left, ascent, rows):
        self.left = left
        self.ascent = ascent
        self.rows = rows


class _Table:
    def __init__(self, data, offset):
        (self.format,) = struct.unpack_from("<i", data, offset)
        self.data = data
        self.pos = offset + 4
        self.endian = ">" if self.format & _BYTE_MSB else "<"

    def read(self, fmt):
        fmt = self.endian + fmt
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return values if len(values) > 1 else values[0]


class PcfFont:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] == b"\x1f\x8b":
            try:
                data = gzip.decompress(data)
            except (EOFError, OSError, zlib.error) as e:
                raise PcfError(f"{path}: damaged gzip data ({e})") from None
        if data[:4] != b"\x01fcp":
            raise PcfError(f"{path}: not a PCF font")
        try:
            self._parse(data)
        except (struct.error, IndexError) as e:
            raise PcfError(f"{path}: truncated or damaged ({e})") from None

    def _parse(self, data):
        (count,) = struct.unpack_from("<i", data, 4)
        toc = {}
        for i in range(count):
            kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            toc[kind] = offset
        for kind in (METRICS, BITMAPS, BDF_ENCODINGS):
            if kind not in toc:
                raise PcfError(f"{self.path}: table {kind} missing")
        metrics = self._read_metrics(_Table(data, toc[METRICS]))
        self._read_bitmaps(_Table(data, toc[BITMAPS]), metrics)
        self._encoding = self._read_encodings(_Table(data, toc[BDF_ENCODINGS]))

    @staticmethod
    def _read_metrics(t):
        if t.format & _COMPRESSED_METRICS:
            n = t.read("H")
            return [tuple(v - 0x80 for v in t.read("5B")) for _ in range(n)]
        n = t.read("i")
        return [t.read("6h")[:5] for _ in range(n)]

    def _read_bitmaps(self, t, metrics):
        n = t.read("i")
        if n != len(metrics):
            raise PcfError(f"{self.path}: bitmap and metric counts differ")
        self._offsets = [t.read("i") for _ in range(n)]
        sizes = [t.read("i") for _ in range(4)]
        # Every font of the X11 packages stores its bits most significant
        # first, in bytes of the same order; nothing else is needed here.
        if not t.format & _BIT_MSB or not t.format & _BYTE_MSB:
            raise PcfError(f"{self.path}: bitmaps stored least significant bit or byte first")
        self._pad = 1 << (t.format & 3)
        self._bits = t.data[t.pos:t.pos + sizes[t.format & 3]]
        self._metrics = metrics

    def _decode(self, i):
        left, right, _advance, ascent, descent = self._metrics[i]
        width, height = right - left, ascent + descent
        stride = (width + 8 * self._pad - 1) // (8 * self._pad) * self._pad
        start = self._offsets[i]
        if start < 0 or start + stride * height > len(self._bits):
            raise PcfError(f"{self.path}: glyph {i} lies outside the bitmaps")
        rows = []
        for r in range(height):
            row = self._bits[start + r * stride:start + (r + 1) * stride]
            rows.append([bool(row[x >> 3] & (0x80 >> (x & 7))) for x in range(width)])
        return Glyph(left, ascent, rows)

    @staticmethod
    def _read_encodings(t):
        min2, max2, min1, max1, _default = t.read("5h")
        span = max2 - min2 + 1
        indices = [t.read("H") for _ in range(span * (max1 - min1 + 1))]
        encoding = {}
        for i, g in enumerate(indices):
            if g != 0xFFFF:
                encoding[((min1 + i // span) << 8) | (min2 + i % span)] = g
        return encoding

    def glyph(self, code):
        """The glyph of an encoding value, or None when the font has none."""
        i = self._encoding.get(code)
        if i is None:
            return None
        if i >= len(self._metrics):
            raise PcfError(f"{self.path}: encoding of {code:#x} points past the glyphs")
        return self._decode(i)
