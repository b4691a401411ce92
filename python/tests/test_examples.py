"""The examples run on the simulated board: one page of this machine's
readings, the clock at the time it is, their help and their refusals, and
Ctrl-C ending them with the panel released."""

import os
import signal
import sys

import pytest

from conftest import IMAGE_BYTES, read_pbm, run_python

EXAMPLES = os.environ.get("OSTREL_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "examples"))


def run_example(tmp_path, name, *args, **env):
    code = f"import sys, runpy; sys.argv = {[name, *args]!r}; runpy.run_path({os.path.join(EXAMPLES, name)!r}, run_name='__main__')"
    return run_python(code, tmp_path, **env)


@pytest.mark.parametrize("name", ["status.py", "clock.py"])
def test_one_page_of_the_moment_is_left_lit(tmp_path, name):
    done = run_example(tmp_path, name, "--once")
    assert done.returncode == 0, done.stderr
    lit = sum(bin(b).count("1") for b in read_pbm(tmp_path / "glass.pbm"))
    assert 300 < lit < IMAGE_BYTES * 8 // 2


@pytest.mark.parametrize("name", ["status.py", "clock.py"])
def test_ctrl_c_ends_the_loop_and_releases_the_panel(tmp_path, name):
    # Their loops sleep in real time; the board's clock only moves at the
    # panel, so a SIGINT at its first look at the clock after start-up.
    done = run_example(tmp_path, name, OSTREL_SIM_SIGINT_AT="ms:600")
    assert done.returncode == 130, done.stderr
    assert done.stderr == ""
    assert read_pbm(tmp_path / "glass.pbm") == bytes(IMAGE_BYTES)


@pytest.mark.parametrize("name, args, words", [
    ("status.py", ["--interval", "0"], "--interval"),
    ("status.py", ["--colour"], "unrecognized arguments"),
    ("clock.py", ["--time", "25:00:00"], "--time 25:00:00: expected HH:MM:SS"),
    ("clock.py", ["--rotate", "4"], "--rotate"),
])
def test_wrong_arguments(tmp_path, name, args, words):
    done = run_example(tmp_path, name, *args)
    assert done.returncode == 2
    assert words in done.stderr and "usage:" in done.stderr


@pytest.mark.parametrize("name", ["status.py", "clock.py"])
def test_help(tmp_path, name):
    done = run_example(tmp_path, name, "--help")
    assert done.returncode == 0 and "--once" in done.stdout and "--config" in done.stdout


def test_a_panel_that_does_not_start_is_one_line_and_status_1(tmp_path):
    for name in ["status.py", "clock.py"]:
        done = run_example(tmp_path, name, "--once", OSTREL_SIM_FAIL="no-panel")
        assert done.returncode == 1
        assert done.stderr.startswith(f"{name}: ") and done.stderr.count("\n") == 1, done.stderr
