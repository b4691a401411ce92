#!/usr/bin/env python3
"""N shows of mode "1" or "L" pictures, each unlike the one before, for
counting instructions: the difference of two runs under callgrind, divided
by the difference of N, is what one show costs.

    for n in 0 300; do OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none PYTHONPATH=build/test/python \\
        valgrind --tool=callgrind --callgrind-out-file=cg.L.$n python3 python/bench/show_loop.py L $n; done
"""

import sys

from PIL import Image

import ostrel
from show_cost import pictures


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("1", "L") or not sys.argv[2].isdigit():
        sys.exit("usage: show_loop.py 1|L N")
    kind, count = sys.argv[1], int(sys.argv[2])
    shown = pictures(50)
    if kind == "1":
        shown = [g.convert("1", dither=Image.Dither.NONE) for g in shown]
    with ostrel.Panel() as panel:
        for n in range(count):
            panel.show(shown[n % 50])


if __name__ == "__main__":
    main()
