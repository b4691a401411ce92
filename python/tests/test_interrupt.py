"""Ctrl-C while the bus works: raised to the caller, the panel still usable
and the next show repairs the glass; uncaught inside `with`, the panel is
released. The board raises SIGINT at a moment of its virtual clock, which
only moves while the panel API is at work: the signal always comes during a
call of the panel."""

import signal

from conftest import IMAGE_BYTES, pattern, read_pbm, run_python

SHOWS = f"""
import ostrel
pictures = [{pattern(6)!r}, {pattern(7)!r}]
def shows(panel):
    for n in range(1000):
        panel.show(pictures[n % 2])
"""


def test_a_keyboard_interrupt_reaches_the_caller_and_the_panel_goes_on(tmp_path):
    code = SHOWS + f"""
panel = ostrel.Panel(keep_on_exit=True)
try:
    shows(panel)
    print("no interrupt")
except KeyboardInterrupt as e:
    tb = e.__traceback__
    while tb.tb_next:
        tb = tb.tb_next
    print("interrupted in", tb.tb_frame.f_code.co_name)
panel.show({pattern(8)!r})
panel.contrast = 5
panel.close()
"""
    done = run_python(code, tmp_path, OSTREL_SIM_SIGINT_AT="ms:3000")
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == "interrupted in show", done.stdout
    assert read_pbm(tmp_path / "glass.pbm") == pattern(8)


def test_an_uncaught_keyboard_interrupt_releases_the_panel(tmp_path):
    code = SHOWS + """
with ostrel.Panel() as panel:
    shows(panel)
"""
    trace = tmp_path / "trace"
    done = run_python(code, tmp_path, OSTREL_SIM_SIGINT_AT="ms:3000", OSTREL_SIM_TRACE=trace)
    assert done.returncode == -signal.SIGINT, (done.returncode, done.stderr)
    assert "KeyboardInterrupt" in done.stderr
    # Released: the display turned off, the board closed.
    assert read_pbm(tmp_path / "glass.pbm") == bytes(IMAGE_BYTES)
    assert trace.read_text().splitlines()[-1] == "close"


def test_a_keyboard_interrupt_during_the_start_up_leaves_no_panel_behind(tmp_path):
    code = """
import ostrel
try:
    ostrel.Panel()
except KeyboardInterrupt:
    print("interrupted")
with ostrel.Panel(keep_on_exit=True) as panel:
    panel.show(bytes([0x81]) * 2048)
"""
    trace = tmp_path / "trace"
    # During the reset's 300 ms.
    done = run_python(code, tmp_path, OSTREL_SIM_SIGINT_AT="ms:100", OSTREL_SIM_TRACE=trace)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "interrupted\n"
    assert read_pbm(tmp_path / "glass.pbm") == bytes([0x81]) * 2048
    # The board was released after each.
    assert trace.read_text().splitlines().count("close") == 2
