"""ostrel.luma.sh1107 against Debian's luma.core: what canvas, viewport,
terminal and sprite_system draw reaches the glass as luma's own dummy device
receives it, at every rotate; the device's other methods and cleanup."""

import pytest
from luma.core.device import dummy
from luma.core.render import canvas
from luma.core.sprite_system import framerate_regulator, spritesheet
from luma.core.virtual import terminal, viewport
from PIL import Image, ImageDraw

import ostrel
from ostrel.luma import sh1107

from conftest import IMAGE_BYTES, run_python


def draw_canvas(device):
    with canvas(device) as draw:
        # Nothing here is the same turned or mirrored.
        draw.rectangle((0, 0, 30, 10), fill="white")
        draw.line((0, device.height - 1, device.width - 1, 20), fill="white")
        draw.text((40, 50), "ostrel", fill="white")


def draw_viewport(device):
    virtual = viewport(device, width=device.width * 2, height=device.height * 2)
    with canvas(virtual) as draw:
        draw.ellipse((10, 10, 200, 150), outline="white")
        draw.text((100, 120), "far away", fill="white")
    for x, y in [(0, 0), (40, 30), (90, 100)]:
        virtual.set_position((x, y))


def draw_terminal(device):
    term = terminal(device, animate=False)
    term.println("Hello from")
    term.println("luma.core")
    term.puts("on the panel")


def draw_sprites(device, sheet_path):
    sheet = spritesheet(str(sheet_path), {"width": 16, "height": 16}, {"all": {"frames": [0, 1]}})
    regulator = framerate_regulator(fps=0)
    for n in range(3):
        with regulator:
            background = Image.new("1", device.size)
            background.paste(sheet[n % 2], (n * 20, n * 10))
            device.display(background)


@pytest.fixture
def sheet_path(tmp_path):
    """A sheet of two 16 x 16 sprites: a square and a diagonal."""
    sheet = Image.new("1", (32, 16))
    ImageDraw.Draw(sheet).rectangle((0, 0, 15, 15), outline=1)
    ImageDraw.Draw(sheet).line((16, 0, 31, 15), fill=1)
    sheet.save(tmp_path / "sheet.png")
    return tmp_path / "sheet.png"


DRAWINGS = {"canvas": draw_canvas, "viewport": draw_viewport, "terminal": draw_terminal, "sprites": draw_sprites}


def as_glass(image):
    return image.convert("1").tobytes()


@pytest.mark.parametrize("rotate", [0, 1, 2, 3])
@pytest.mark.parametrize("drawing", DRAWINGS)
def test_luma_draws_on_the_glass_as_on_its_own_devices(drawing, rotate, glass, sheet_path):
    def run(device):
        if drawing == "sprites":
            draw_sprites(device, sheet_path)
        else:
            DRAWINGS[drawing](device)

    reference = dummy(width=128, height=128, rotate=rotate, mode="1")
    run(reference)
    device = sh1107(rotate=rotate)
    assert (device.mode, device.size, device.bounding_box) == ("1", (128, 128), (0, 0, 127, 127))
    run(device)
    device.persist = True
    device.cleanup()
    assert glass() == as_glass(reference.image)
    assert any(glass())


def test_a_canvas_turned_a_quarter_is_the_picture_turned_clockwise(glass):
    picture = Image.new("1", (128, 128))
    ImageDraw.Draw(picture).rectangle((0, 0, 30, 10), fill=1)
    device = sh1107(rotate=1, keep_on_exit=True)
    with canvas(device) as draw:
        draw.bitmap((0, 0), picture, fill="white")
    device.cleanup()
    # A bar along the top edge, turned clockwise: along the right edge.
    assert glass() == picture.rotate(-90).tobytes()


def test_cleanup_blanks_the_panel_unless_persist(glass):
    device = sh1107()
    draw_canvas(device)
    device.cleanup()
    assert glass() == bytes(IMAGE_BYTES)
    device.cleanup()  # as luma's exit hook does again
    with pytest.raises(ostrel.Error, match="closed"):
        draw_canvas(device)


def test_keep_on_exit_sets_persist(tmp_path):
    conf = tmp_path / "panel.conf"
    conf.write_text("keep_on_exit = 1\n")
    for arguments, persist in [({"keep_on_exit": True}, True), ({"config": conf}, True),
                               ({"config": conf, "keep_on_exit": False}, False), ({}, False)]:
        device = sh1107(**arguments)
        assert device.persist is persist, arguments
        device.cleanup()


def test_contrast_show_and_hide(tmp_path, glass):
    device = sh1107(keep_on_exit=True, contrast=3)
    assert device._panel.contrast == 3
    device.contrast(200)
    assert device._panel.contrast == 200
    draw_canvas(device)
    device.hide()
    assert device._panel.power is False
    device.show()
    assert device._panel.power is True
    with pytest.raises(ValueError):
        device.contrast(300)
    device.cleanup()
    assert any(glass())


@pytest.mark.parametrize("arguments, error", [
    ({"width": 128, "height": 64}, ValueError),
    ({"rotate": 4}, ValueError),
    ({"rotate": 90}, ValueError),
    ({"colour": 1}, TypeError),
])
def test_devices_it_does_not_make(arguments, error):
    with pytest.raises(error):
        sh1107(**arguments)


def test_an_image_of_another_size_is_refused():
    device = sh1107()
    with pytest.raises(ValueError, match="128 x 128"):
        device.display(Image.new("1", (64, 64)))
    device.cleanup()


def test_luma_core_is_imported_only_with_ostrel_luma(tmp_path):
    code = """
import sys
import ostrel
with ostrel.Panel() as panel:
    panel.show(bytes(2048))
print(sorted(m for m in sys.modules if m.split(".")[0] in ("luma", "PIL", "numpy")))
import ostrel.luma
print("luma.core.device" in sys.modules)
"""
    done = run_python(code, tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["[]", "True"]
