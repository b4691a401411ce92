"""Every kind of picture Panel.show takes, as the glass shows it, and the
errors for those it does not take."""

import array

import numpy
import pytest
from PIL import Image

import ostrel
from ostrel._picture import panel_bytes

from conftest import IMAGE_BYTES, lit, pattern


def as_numpy(data):
    return numpy.unpackbits(numpy.frombuffer(data, dtype=numpy.uint8)).reshape(128, 128)


def as_pil(data):
    return Image.frombytes("1", (128, 128), data)


EXPECTED = pattern(1)
# Each way of giving the same picture.
PICTURES = {
    "pil-1": lambda: as_pil(EXPECTED),
    "pil-L": lambda: as_pil(EXPECTED).convert("L"),
    "pil-RGB": lambda: as_pil(EXPECTED).convert("RGB"),
    "pil-P": lambda: as_pil(EXPECTED).convert("P"),
    "numpy-uint8": lambda: as_numpy(EXPECTED),
    "numpy-bool": lambda: as_numpy(EXPECTED).astype(bool),
    "numpy-float-any-non-zero": lambda: as_numpy(EXPECTED) * -0.5,
    "numpy-transposed-view": lambda: numpy.ascontiguousarray(as_numpy(EXPECTED).T).T,
    "bytes": lambda: EXPECTED,
    "bytearray": lambda: bytearray(EXPECTED),
    "memoryview": lambda: memoryview(EXPECTED),
    "array-B": lambda: array.array("B", EXPECTED),
    "numpy-flat-bytes": lambda: numpy.frombuffer(EXPECTED, dtype=numpy.uint8),
}


@pytest.mark.parametrize("kind", PICTURES)
@pytest.mark.parametrize("method", ["show", "show_full"])
def test_every_kind_of_picture_reaches_the_glass(kind, method, glass):
    with ostrel.Panel(keep_on_exit=True) as panel:
        getattr(panel, method)(PICTURES[kind]())
    assert glass() == EXPECTED


def test_grey_is_lit_from_128():
    grey = Image.new("L", (128, 128))
    grey.putdata([(x * 2 + y) % 256 for y in range(128) for x in range(128)])
    data = panel_bytes(grey)
    for y in range(128):
        for x in range(128):
            assert lit(data, x, y) == ((x * 2 + y) % 256 >= 128), (x, y)


def test_colour_is_judged_by_its_grey():
    # Pure blue is dark grey (29), pure yellow light grey (226).
    picture = Image.new("RGB", (128, 128), (0, 0, 255))
    picture.paste((255, 255, 0), (0, 0, 64, 128))
    data = panel_bytes(picture)
    assert lit(data, 0, 0) and lit(data, 63, 127)
    assert not lit(data, 64, 0) and not lit(data, 127, 127)


@pytest.mark.parametrize("level", [32, 64, 128, 200])
def test_dither_lights_as_much_as_the_grey_says(level):
    data = panel_bytes(Image.new("L", (128, 128), level), dither=True)
    share = sum(bin(b).count("1") for b in data) / (128 * 128)
    assert abs(share - level / 255) < 0.02
    # Without dither a flat grey is all dark or all lit.
    assert set(panel_bytes(Image.new("L", (128, 128), level))) == {0xFF if level >= 128 else 0}


def test_dither_keeps_a_gradient_that_the_threshold_loses():
    ramp = Image.linear_gradient("L").resize((128, 128))  # dark at the top to light at the bottom
    data = panel_bytes(ramp, dither=True)
    rows = [sum(bin(b).count("1") for b in data[y * 16:(y + 1) * 16]) for y in range(128)]
    assert rows[5] < rows[40] < rows[90] < rows[122]
    assert 0 < rows[40] < 128 and 0 < rows[90] < 128


def test_a_mode_1_picture_is_taken_as_it_is_with_dither():
    assert panel_bytes(as_pil(EXPECTED), dither=True) == EXPECTED


@pytest.mark.parametrize("picture, error, words", [
    (lambda: Image.new("1", (128, 64)), ValueError, "128 x 128 image, not 128 x 64"),
    (lambda: Image.new("L", (64, 128)), ValueError, "not 64 x 128"),
    (lambda: numpy.zeros((128, 64)), ValueError, "shape (128, 128)"),
    (lambda: numpy.zeros((128, 128, 3)), ValueError, "shape (128, 128)"),
    (lambda: numpy.zeros((128, 16), dtype=numpy.uint8), ValueError, "shape (128, 128)"),
    (lambda: bytes(2047), ValueError, "2048 bytes in the panel format, not 2047"),
    (lambda: bytes(2049), ValueError, "not 2049"),
    (lambda: b"", ValueError, "not 0"),
    (lambda: numpy.zeros(2048, dtype=numpy.uint16), ValueError, "items of 2 bytes"),
    (lambda: array.array("H", bytes(2048)), ValueError, "items of 2 bytes"),
    (lambda: "x" * 2048, TypeError, "not str"),
    (lambda: None, TypeError, "not NoneType"),
    (lambda: 7, TypeError, "not int"),
    (lambda: [0] * 2048, TypeError, "PIL image, a NumPy array of shape (128, 128) or 2048 bytes"),
])
def test_pictures_it_does_not_take(picture, error, words):
    with ostrel.Panel() as panel:
        with pytest.raises(error) as raised:
            panel.show(picture())
        assert words in str(raised.value)
        with pytest.raises(error):
            panel.show_full(picture())


@pytest.mark.parametrize("picture", [lambda: bytes(IMAGE_BYTES), lambda: numpy.zeros((128, 128))])
def test_dither_is_refused_where_it_cannot_apply(picture):
    with pytest.raises(TypeError, match="dither=True is for PIL images"):
        panel_bytes(picture(), dither=True)


def test_a_bytearray_changed_after_show_does_not_change_what_was_sent(glass):
    buffer = bytearray(EXPECTED)
    with ostrel.Panel(keep_on_exit=True) as panel:
        panel.show(buffer)
        buffer[:] = bytes(IMAGE_BYTES)
    assert glass() == EXPECTED
