#!/usr/bin/env python3
"""A system status page on the panel: host name, IP addresses, CPU load and
temperature, memory and disk, brought up to date every few seconds until
Ctrl-C.

    python3 status.py                 # on the Pi, or on the simulated board
    python3 status.py --once          # one page, left lit
    python3 status.py --sample --once # made-up readings (the README's picture)
"""

import argparse
import fcntl
import os
import shutil
import socket
import struct
import sys
import time
from collections import namedtuple

from PIL import Image, ImageDraw, ImageFont

import ostrel

Readings = namedtuple("Readings", "host addresses load cpus temperature memory_used memory_total disk_used disk_total uptime")

SAMPLE = Readings("ostrel-pi", ["eth0 192.168.1.42", "wlan0 10.0.0.17"], 0.42, 4, 47.2,
                  312 << 20, 1024 << 20, 6 << 30, 29 << 30, 2 * 86400 + 3 * 3600 + 14 * 60)


def ipv4_addresses():
    """The IPv4 address of every interface that has one, loopback left out."""
    found = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _, name in socket.if_nameindex():
            if name == "lo":
                continue
            request = struct.pack("256s", name.encode()[:15])
            try:
                answer = fcntl.ioctl(s.fileno(), 0x8915, request)  # SIOCGIFADDR
            except OSError:
                continue  # no IPv4 address
            found.append(f"{name} {socket.inet_ntoa(answer[20:24])}")
    return found


def cpu_temperature():
    """Degrees Celsius of the first thermal zone, or None where there is none."""
    try:
        with open("/sys/class/thermal/thermal_zone0/temp") as f:
            return int(f.read()) / 1000
    except (OSError, ValueError):
        return None


def memory():
    fields = {}
    with open("/proc/meminfo") as f:
        for line in f:
            key, value = line.split(":", 1)
            fields[key] = int(value.split()[0]) * 1024
    return fields["MemTotal"] - fields.get("MemAvailable", fields.get("MemFree", 0)), fields["MemTotal"]


def uptime():
    with open("/proc/uptime") as f:
        return float(f.read().split()[0])


def read_now():
    used, total = memory()
    disk = shutil.disk_usage("/")
    return Readings(socket.gethostname(), ipv4_addresses(), os.getloadavg()[0], os.cpu_count() or 1,
                    cpu_temperature(), used, total, disk.total - disk.free, disk.total, uptime())


def size(n):
    for unit in ("B", "K", "M", "G", "T"):
        if n < 1024 or unit == "T":
            return f"{n:.0f}{unit}" if unit in "BK" or n >= 10 else f"{n:.1f}{unit}"
        n /= 1024


def bar(draw, y, share):
    draw.rectangle((92, y + 2, 127, y + 8), outline=1)
    draw.rectangle((94, y + 4, 94 + round(31 * min(max(share, 0.0), 1.0)), y + 6), fill=1)


def page(r):
    """The page for readings r, a 128 x 128 mode "1" image."""
    image = Image.new("1", (128, 128))
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    draw.rectangle((0, 0, 127, 12), fill=1)
    draw.text((2, 1), r.host[:21], font=font, fill=0)
    y = 16
    for address in (r.addresses or ["no network"])[:3]:
        draw.text((0, y), address[:21], font=font, fill=1)
        y += 12
    y = max(y, 42) + 2
    draw.line((0, y - 3, 127, y - 3), fill=1)
    temperature = "--" if r.temperature is None else f"{r.temperature:.0f}'C"
    draw.text((0, y), f"CPU {r.load:.2f}  {temperature}", font=font, fill=1)
    y += 14
    draw.text((0, y), f"Load {r.load / r.cpus:.0%}", font=font, fill=1)
    bar(draw, y, r.load / r.cpus)
    y += 14
    draw.text((0, y), f"Mem {size(r.memory_used)}/{size(r.memory_total)}", font=font, fill=1)
    bar(draw, y, r.memory_used / r.memory_total)
    y += 14
    draw.text((0, y), f"Disk {size(r.disk_used)}/{size(r.disk_total)}", font=font, fill=1)
    bar(draw, y, r.disk_used / r.disk_total)
    y += 14
    days, rest = divmod(int(r.uptime), 86400)
    draw.text((0, y), f"up {days}d {rest // 3600:02}:{rest % 3600 // 60:02}", font=font, fill=1)
    return image


def main():
    parser = argparse.ArgumentParser(description="A system status page on the 128 x 128 panel.")
    parser.add_argument("--config", metavar="FILE", help="a panel configuration file (key = value lines)")
    parser.add_argument("--interval", type=float, default=2.0, metavar="S",
                        help="seconds between pages (default 2)")
    parser.add_argument("--once", action="store_true", help="show one page and leave it lit")
    parser.add_argument("--sample", action="store_true", help="made-up readings instead of this machine's")
    args = parser.parse_args()
    if args.interval <= 0:
        parser.error("--interval: a number of seconds above 0")
    try:
        with ostrel.Panel(args.config, keep_on_exit=args.once) as panel:
            while True:
                panel.show(page(SAMPLE if args.sample else read_now()))
                if args.once:
                    break
                time.sleep(args.interval)
    except KeyboardInterrupt:
        return 130
    except ostrel.Error as e:
        print(f"status.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
