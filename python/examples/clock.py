#!/usr/bin/env python3
"""A clock on the panel, drawn with luma.core's canvas: a dial with hands and
the time and date below, a new picture every second (only what changed goes
to the panel) until Ctrl-C.

    python3 clock.py                        # on the Pi, or on the simulated board
    python3 clock.py --rotate 2             # the module mounted upside down
    python3 clock.py --time 10:08:30 --once # that time, left lit (the README's picture)
"""

import argparse
import datetime
import math
import sys
import time

from luma.core.render import canvas
from PIL import ImageFont

import ostrel
from ostrel.luma import sh1107

CENTRE = (64, 52)
RADIUS = 46


def hand(draw, turns, length, width):
    angle = 2 * math.pi * turns
    x = CENTRE[0] + length * math.sin(angle)
    y = CENTRE[1] - length * math.cos(angle)
    draw.line((CENTRE, (round(x), round(y))), fill="white", width=width)


def face(draw, now):
    """The clock at now (a datetime) on a luma canvas's draw."""
    cx, cy = CENTRE
    draw.ellipse((cx - RADIUS, cy - RADIUS, cx + RADIUS, cy + RADIUS), outline="white")
    for hour in range(12):
        angle = 2 * math.pi * hour / 12
        inner = RADIUS - (7 if hour % 3 == 0 else 3)
        draw.line(((round(cx + inner * math.sin(angle)), round(cy - inner * math.cos(angle))),
                   (round(cx + (RADIUS - 1) * math.sin(angle)), round(cy - (RADIUS - 1) * math.cos(angle)))),
                  fill="white")
    seconds = now.second
    minutes = now.minute + seconds / 60
    hand(draw, (now.hour % 12 + minutes / 60) / 12, RADIUS * 0.5, 3)
    hand(draw, minutes / 60, RADIUS * 0.78, 2)
    hand(draw, seconds / 60, RADIUS * 0.9, 1)
    draw.ellipse((cx - 2, cy - 2, cx + 2, cy + 2), fill="white")
    font = ImageFont.load_default()
    for y, text in ((104, now.strftime("%H:%M:%S")), (116, now.strftime("%a %d %b %Y"))):
        width = draw.textlength(text, font=font)
        draw.text((round((128 - width) / 2), y), text, font=font, fill="white")


def main():
    parser = argparse.ArgumentParser(description="A clock on the 128 x 128 panel, drawn with luma.core.")
    parser.add_argument("--config", metavar="FILE", help="a panel configuration file (key = value lines)")
    parser.add_argument("--rotate", type=int, choices=range(4), default=0, help="quarter turns clockwise (0 to 3)")
    parser.add_argument("--time", metavar="HH:MM:SS", help="show this time of 21 Dec 2026 instead of the clock's")
    parser.add_argument("--once", action="store_true", help="show one picture and leave it lit")
    args = parser.parse_args()
    fixed = None
    if args.time:
        try:
            fixed = datetime.datetime.combine(datetime.date(2026, 12, 21),
                                              datetime.time.fromisoformat(args.time))
        except ValueError:
            parser.error(f"--time {args.time}: expected HH:MM:SS")
    try:
        device = sh1107(rotate=args.rotate, config=args.config, keep_on_exit=args.once)
    except ostrel.Error as e:
        print(f"clock.py: {e}", file=sys.stderr)
        return 1
    try:
        while True:
            now = fixed or datetime.datetime.now()
            with canvas(device) as draw:
                face(draw, now)
            if args.once:
                break
            time.sleep(1 - time.time() % 1)
    except KeyboardInterrupt:
        return 130
    except ostrel.Error as e:
        print(f"clock.py: {e}", file=sys.stderr)
        return 1
    finally:
        device.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
