"""The 128 x 128 SH1107 OLED panel from Python, on the Raspberry Pi or the
simulated board.

    import ostrel
    from PIL import Image, ImageDraw

    picture = Image.new("1", (128, 128))
    ImageDraw.Draw(picture).text((10, 10), "Hello", fill=1)
    with ostrel.Panel() as panel:
        panel.show(picture)

Which board answers (the Pi's peripherals or the simulated board) and how the
simulated one behaves follow the environment, as for the library's C programs
(OSTREL_BOARD, OSTREL_SIM_*). ostrel.luma gives luma.core a device of this
panel, for luma.core.render.canvas and the rest of luma.core.
"""

import operator
import os

from . import _ostrel
from ._picture import HEIGHT, IMAGE_BYTES, WIDTH, panel_bytes

__all__ = ["Panel", "Error", "find_config", "SETTINGS", "WIDTH", "HEIGHT", "IMAGE_BYTES", "__version__"]

__version__ = _ostrel.__version__

Error = _ostrel.Error
Error.__module__ = __name__

#: Every setting a Panel takes as a keyword, as the panel configuration file
#: names it.
SETTINGS = (
    "board", "bus", "i2c_bus", "address", "i2c_hz", "spi_hz", "rst_pin", "dc_pin", "cs_pin",
    "offset", "start_line", "multiplex", "clock_divide", "dcdc", "contrast", "flip_x", "flip_y",
    "rotate", "invert", "keep_on_exit",
)


def find_config():
    """The configuration file the library's programs read when none is named:
    the first that exists of $OSTREL_CONFIG, $XDG_CONFIG_HOME/ostrel/panel.conf
    (~/.config/ostrel/panel.conf), /etc/ostrel/panel.conf; None when none does.
    ostrel.Panel(ostrel.find_config()) sets a panel up as ostrel-play does."""
    return _ostrel.find_config()


def _setting_text(key, value):
    # bool before int: True is an int too.
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        return value
    raise TypeError(f"{key}: expected an int, a bool or a str, not {type(value).__name__}")


def _configured(config, settings):
    configuration = _ostrel.Config()
    if config is not None:
        configuration.load(os.fsdecode(config))
    for key, value in settings.items():
        if key not in SETTINGS:
            raise TypeError(f"Panel() got an unexpected keyword argument {key!r} "
                            f"(the settings are {', '.join(SETTINGS)})")
        if not configuration.set(key, _setting_text(key, value)):
            raise ValueError(f"{key}={value!r} is not a value the panel takes")
    return configuration


class Panel:
    """A 128 x 128 panel, started (reset and initialised) when made.

    config is the path of a panel configuration file (key = value lines, as
    /etc/ostrel/panel.conf); settings are the same keys as keywords and win
    over the file: address=0x3D, bus="spi", rotate=180, offset=32,
    contrast=128, invert=True, keep_on_exit=True, ... (SETTINGS names them
    all). Without either the panel has the library's defaults (I2C bus 1,
    address 0x3C): no file is read unless named, find_config() names the one
    the library's programs read.

    A Panel is a context manager: leaving the with block closes it, however
    the block ends. close() may be called any number of times; anything else
    on a closed panel raises ostrel.Error. Several panels may be open at once
    (two modules on one bus, or one on I2C and one on SPI). One panel is used
    by one thread at a time; calls from another thread wait.

    Raises ostrel.Error when the panel cannot be started or a setting in the
    file is wrong, TypeError for an unknown keyword and ValueError for a
    value the panel does not take.
    """

    def __init__(self, config=None, **settings):
        self._open(_configured(config, settings))

    def _open(self, configuration):
        self._contrast = configuration.contrast
        self._invert = configuration.invert
        self._power = True
        self._core = _ostrel.Panel(configuration)

    def show(self, picture, *, dither=False):
        """Shows picture, sending only what differs from what the panel holds.

        picture is one of:
          - a PIL image of 128 x 128 pixels: mode "1" as it is, any other mode
            made grey ("L") and lit where 128 or brighter, or Floyd-Steinberg
            dithered with dither=True;
          - a NumPy array of shape (128, 128), rows first: non-zero is lit;
          - a bytes-like object of 2048 bytes in the panel format: 128 rows of
            16 bytes from the top, the most significant bit the leftmost pixel,
            a 1 bit lit.

        Raises TypeError or ValueError for a picture of another kind or size,
        ostrel.Error when the panel did not take it (the next show then sends
        the whole picture). Other threads run while the bus works; a Ctrl-C
        that comes meanwhile is raised when the call returns.
        """
        self._core.show(panel_bytes(picture, dither), False)

    def show_full(self, picture, *, dither=False):
        """Shows picture as show does, but sends every byte of it."""
        self._core.show(panel_bytes(picture, dither), True)

    def clear(self):
        """Darkens every pixel (a picture of nothing lit)."""
        self._core.show(bytes(IMAGE_BYTES), False)

    @property
    def contrast(self):
        """The contrast, 0 (dimmest) to 255; setting it sends it at once."""
        self._check_open()
        return self._contrast

    @contrast.setter
    def contrast(self, level):
        level = operator.index(level)
        self._core.set_contrast(level)
        self._contrast = level

    @property
    def power(self):
        """Whether the display is on; off keeps the picture for when it is on again."""
        self._check_open()
        return self._power

    @power.setter
    def power(self, on):
        self._core.set_power(bool(on))
        self._power = bool(on)

    @property
    def invert(self):
        """Whether the display is reversed (a lit pixel dark, a dark one lit)."""
        self._check_open()
        return self._invert

    @invert.setter
    def invert(self, on):
        self._core.set_invert(bool(on))
        self._invert = bool(on)

    @property
    def bit_times(self):
        """Bit times of the panel's bus writes since it was opened: on I2C
        1 + 9 x (1 + n) + 1 for a write of n bytes, on SPI 8 a byte. Divided
        by the bus clock, the time the bus was busy."""
        return self._core.bit_times

    @property
    def closed(self):
        """True once close() was called."""
        return self._core.closed

    def close(self):
        """Releases the panel and the hardware: the display is turned off
        unless keep_on_exit is set. Harmless on a closed panel."""
        self._core.close()

    def _check_open(self):
        if self._core.closed:
            raise Error("the panel is closed")

    def __enter__(self):
        """The panel; leaving the block closes it."""
        self._check_open()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return f"<ostrel.Panel {state}>"
