"""Pictures into the panel's format: 128 rows of 16 bytes, the most
significant bit the leftmost pixel, a 1 bit a lit pixel."""

import sys

from . import _ostrel

WIDTH = 128
HEIGHT = 128
IMAGE_BYTES = WIDTH // 8 * HEIGHT

_EXPECTED = "a PIL image, a NumPy array of shape (128, 128) or 2048 bytes in the panel format"


def _pil_image_type():
    # PIL is only looked at when the caller has imported it.
    module = sys.modules.get("PIL.Image")
    return getattr(module, "Image", None)


def panel_bytes(picture, dither=False):
    """The panel-format bytes (or a memoryview of them) for picture."""
    image_type = _pil_image_type()
    if image_type is not None and isinstance(picture, image_type):
        return _from_pil(picture, dither)
    if hasattr(picture, "__array_interface__") or hasattr(picture, "__array__"):
        import numpy

        array = numpy.asarray(picture)
        if array.ndim != 1:
            return _from_array(array, dither)
    if isinstance(picture, str):
        raise TypeError(f"expected {_EXPECTED}, not str")
    try:
        view = memoryview(picture)
    except TypeError:
        raise TypeError(f"expected {_EXPECTED}, not {type(picture).__name__}") from None
    if dither:
        raise TypeError("dither=True is for PIL images; bytes are shown as they are")
    if view.itemsize != 1 or view.nbytes != IMAGE_BYTES:
        raise ValueError(f"expected 2048 bytes in the panel format, not {view.nbytes} bytes"
                         + (f" of items of {view.itemsize} bytes" if view.itemsize != 1 else ""))
    return view if view.c_contiguous else view.tobytes()


def _from_pil(image, dither):
    if image.size != (WIDTH, HEIGHT):
        raise ValueError(f"expected a 128 x 128 image, not {image.size[0]} x {image.size[1]}")
    if image.mode == "1":
        # Its pixels made bytes of 0 or 255: PIL does that faster than it
        # packs them itself.
        grey = image.convert("L")
    else:
        grey = image if image.mode == "L" else image.convert("L")
        if dither:
            # Floyd-Steinberg is what PIL's convert("1") does by default.
            grey = grey.convert("1").convert("L")
    # Lit from 128.
    return _ostrel.pack(grey.tobytes())


def _from_array(array, dither):
    import numpy

    if array.shape != (HEIGHT, WIDTH):
        raise ValueError(f"expected an array of shape (128, 128) (rows, columns), not {array.shape}")
    if dither:
        raise TypeError("dither=True is for PIL images; in an array every non-zero pixel is lit")
    return numpy.packbits(array != 0, axis=1).tobytes()
