#!/usr/bin/env python3
"""What a show costs from Python on the simulated board in virtual time:
host time per show of a mode "1" image, of an "L" image (thresholded and
dithered), of NumPy arrays and of panel-format bytes, each picture different
from the one before; and the bus bit times per frame of a luma.core canvas
animation (a ball bouncing, the clock's hands) against the 19,504 of a whole
frame.

    OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none PYTHONPATH=build/test/python \\
        python3 python/bench/show_cost.py [--shows N]
"""

import argparse
import datetime
import os
import sys
import time

import numpy
from luma.core.render import canvas
from PIL import Image, ImageDraw

import ostrel
from ostrel._picture import panel_bytes
from ostrel.luma import sh1107

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import clock  # noqa: E402  the example's dial

FULL_FRAME_BITS = 19504


def pictures(count):
    """count different 128 x 128 "L" pictures: a disc moving over a ramp."""
    out = []
    for n in range(count):
        image = Image.linear_gradient("L").resize((128, 128))
        x, y = (n * 7) % 100, (n * 5) % 100
        ImageDraw.Draw(image).ellipse((x, y, x + 27, y + 27), fill=255 if n % 2 else 0)
        out.append(image)
    return out


def host_time(panel, items, show):
    start = time.perf_counter()
    for item in items:
        show(item)
    return (time.perf_counter() - start) / len(items)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shows", type=int, default=2000, help="shows per kind (default 2000)")
    args = parser.parse_args()
    if os.environ.get("OSTREL_SIM_CLOCK") != "virtual":
        sys.exit("show_cost.py: run it with OSTREL_SIM_CLOCK=virtual")
    grey = pictures(50)
    kinds = {
        'mode "1"': [g.convert("1", dither=Image.Dither.NONE) for g in grey],
        'mode "L"': grey,
        'mode "L", dither=True': grey,
        "NumPy uint8 (128, 128)": [numpy.asarray(g) // 128 for g in grey],
        "bytes (2048)": [g.convert("1", dither=Image.Dither.NONE).tobytes() for g in grey],
    }
    with ostrel.Panel() as panel:
        print("host time per show (each picture unlike the one before):")
        for name, items in kinds.items():
            dither = "dither" in name
            items = (items * (args.shows // len(items) + 1))[:args.shows]
            per = host_time(panel, items, lambda p: panel.show(p, dither=dither))
            print(f"  {name:26} {per * 1e6:8.1f} us")
        conversions = host_time(panel, grey * 20, panel_bytes)
        print(f'  of which an "L" conversion {conversions * 1e6:8.1f} us')

    device = sh1107()
    animations = {
        "a ball bouncing": lambda draw, n: draw.ellipse(((n * 3) % 112, abs(n * 4 % 224 - 112), (n * 3) % 112 + 15,
                                                         abs(n * 4 % 224 - 112) + 15), fill="white"),
        "the clock, a frame a second": lambda draw, n: clock.face(
            draw, datetime.datetime(2026, 12, 21, 10, 8, 0) + datetime.timedelta(seconds=n)),
    }
    print("bus bit times per frame of a luma.core canvas animation (I2C):")
    for name, draw_frame in animations.items():
        frames = 200
        with canvas(device) as draw:
            draw_frame(draw, 0)
        before = device._panel.bit_times
        for n in range(1, frames + 1):
            with canvas(device) as draw:
                draw_frame(draw, n)
        per = (device._panel.bit_times - before) / frames
        print(f"  {name:28} {per:8.0f}  ({per / FULL_FRAME_BITS:.1%} of a whole frame's {FULL_FRAME_BITS})")
    device.cleanup()


if __name__ == "__main__":
    main()
