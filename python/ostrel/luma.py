"""A luma.core device of the panel: luma.core.render.canvas, viewport,
terminal and sprite_system draw on it as on luma.oled's own devices, and each
picture goes out as a delta (only what changed).

    from luma.core.render import canvas
    from ostrel.luma import sh1107

    device = sh1107(rotate=2)
    with canvas(device) as draw:
        draw.rectangle(device.bounding_box, outline="white")
        draw.text((30, 40), "Hello", fill="white")

Importing this module imports luma.core (Debian: python3-luma.core).
"""

import luma.core.device
from luma.core.interface.serial import noop

from . import HEIGHT, WIDTH, Panel, _configured

__all__ = ["sh1107"]


class sh1107(luma.core.device.device):
    """The 128 x 128 panel as a luma.core device, on the fast path.

    sh1107(width=128, height=128, rotate=0, config=None, **settings)

    rotate is luma's: 0 to 3 quarter turns clockwise of what is drawn. config
    and settings are those of ostrel.Panel (a configuration file, address=0x3D,
    bus="spi", ...); a rotate=180 of the configuration file turns the glass
    underneath, for a module mounted upside down. The device's mode is "1" and
    its size (128, 128).

    cleanup() (also run at exit, as for every luma device) turns the display
    off and blanks it unless persist is True, then releases the panel;
    keep_on_exit (a keyword or the file's) makes persist True from the start.
    """

    def __init__(self, width=WIDTH, height=HEIGHT, rotate=0, config=None, **settings):
        if (width, height) != (WIDTH, HEIGHT):
            raise ValueError(f"the panel is 128 x 128, not {width} x {height}")
        if rotate not in (0, 1, 2, 3):
            raise ValueError(f"rotate is 0 to 3 quarter turns, not {rotate!r}")
        configuration = _configured(config, settings)
        persist = configuration.keep_on_exit
        # The panel itself keeps the picture at close; cleanup() decides, by
        # persist, as luma's devices do.
        configuration.set("keep_on_exit", "1")
        self._panel = Panel.__new__(Panel)
        self._panel._open(configuration)
        super().__init__(serial_interface=noop())
        self.capabilities(width, height, rotate, mode="1")
        self.persist = persist

    def display(self, image):
        """Shows a PIL image of the device's size, turned by rotate; only what
        changed is sent."""
        if image.size != self.size:
            raise ValueError(f"expected an image of {self.size[0]} x {self.size[1]}, not {image.size[0]} x {image.size[1]}")
        self._panel.show(self.preprocess(image))

    def contrast(self, level):
        """Sets the contrast, 0 to 255."""
        self._panel.contrast = level

    def show(self):
        """Turns the display on again."""
        self._panel.power = True

    def hide(self):
        """Turns the display off; the picture is kept."""
        self._panel.power = False

    def command(self, *cmd):
        raise NotImplementedError("the panel takes pictures, contrast, show() and hide(), not raw commands")

    def data(self, data):
        raise NotImplementedError("the panel takes pictures through display(), not raw data")

    def cleanup(self):
        """Unless persist is True, turns the display off and blanks it; then
        releases the panel. Harmless when done already."""
        if self._panel.closed:
            return
        try:
            if not self.persist:
                self.hide()
                self.clear()
        finally:
            self._panel.close()
