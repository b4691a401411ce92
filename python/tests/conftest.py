"""Shared by the Python tests: the simulated board in virtual time, the glass
as the board's snapshot shows it, pictures and runs of Python in a process of
their own (for board settings that hold for a whole process)."""

import os
import subprocess
import sys

import pytest

os.environ.setdefault("OSTREL_SIM_CLOCK", "virtual")
os.environ.setdefault("OSTREL_SIM_VIEW", "none")
_glass = None


@pytest.fixture(scope="session", autouse=True)
def _board_snapshot(tmp_path_factory):
    """Where the board of this process keeps its snapshot: set before the
    first panel starts the board, in pytest's own temporary directory."""
    global _glass
    _glass = tmp_path_factory.mktemp("board") / "glass.pbm"
    os.environ["OSTREL_SIM_SNAPSHOT"] = str(_glass)

IMAGE_BYTES = 2048


def read_pbm(path):
    """The 2048 bytes of a 128 x 128 P4 file: rows of 16 bytes, 1 lit."""
    with open(path, "rb") as f:
        data = f.read()
    header = b"P4\n128 128\n"
    assert data.startswith(header), data[:20]
    pixels = data[len(header):]
    assert len(pixels) == IMAGE_BYTES
    return pixels


@pytest.fixture
def glass():
    """What the simulated panel shows; read once the panel has closed with
    keep_on_exit (the board brings the snapshot up to date at every settled
    picture, and a close settles one)."""
    return lambda: read_pbm(_glass)


def pattern(seed):
    """A picture in the panel format that no turn or flip maps onto itself."""
    out = bytearray(IMAGE_BYTES)
    for y in range(128):
        for x in range(128):
            if (x * 7 + y * 3 + seed) % 11 < 4 or (x < 20 and y < 10):
                out[y * 16 + x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def lit(image_bytes, x, y):
    return bool(image_bytes[y * 16 + x // 8] & (0x80 >> (x % 8)))


def run_python(code, tmp_path, **env):
    """Runs code in a fresh interpreter on the simulated board in virtual time,
    with env added; the snapshot goes to tmp_path/glass.pbm."""
    full = dict(os.environ)
    full.update({"OSTREL_SIM_SNAPSHOT": str(tmp_path / "glass.pbm"), "OSTREL_SIM_CLOCK": "virtual",
                 "OSTREL_SIM_VIEW": "none"})
    full.update({k: str(v) for k, v in env.items()})
    return subprocess.run([sys.executable, "-c", code], env=full, capture_output=True, text=True, timeout=120,
                          cwd=tmp_path)
