"""No memory is kept per call: the resident size grows by at most 1 MiB
from call 2,000 to call 10,000 of show, of every kind of picture."""

import os

import numpy
import pytest
from PIL import Image

import ostrel

from conftest import pattern


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


# AddressSanitizer holds freed memory back in its quarantine: the resident
# size then tells of the sanitizer, not of the module.
@pytest.mark.skipif(bool(os.environ.get("OSTREL_SANITIZED")), reason="the sanitizers' quarantine grows the resident size")
def test_ten_thousand_shows_keep_no_memory():
    one, two = pattern(9), pattern(10)
    pictures = [
        Image.frombytes("1", (128, 128), one),
        Image.frombytes("1", (128, 128), two).convert("L"),
        numpy.unpackbits(numpy.frombuffer(one, dtype=numpy.uint8)).reshape(128, 128),
        two,
    ]
    with ostrel.Panel() as panel:
        for n in range(1, 10001):
            if n == 2000:
                before = resident_bytes()
            if n % 1000 == 0:
                panel.contrast = n // 1000
            try:
                # Refused pictures take their path through the module too.
                panel.show(b"short")
            except ValueError:
                pass
            panel.show(pictures[n % 4])
        after = resident_bytes()
    assert after - before <= 1 << 20, (before, after)
