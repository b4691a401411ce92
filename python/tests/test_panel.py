"""ostrel.Panel: its settings and configuration file, its properties, closing,
failures raised as ostrel.Error, and two panels at once."""

import os
import re

import pytest

import ostrel

from conftest import IMAGE_BYTES, pattern, read_pbm, run_python

PICTURE = pattern(2)


def inverted(data):
    return bytes(b ^ 0xFF for b in data)


@pytest.mark.parametrize("settings, error, words", [
    ({"colour": 1}, TypeError, "unexpected keyword argument 'colour'"),
    ({"address": 0x3E}, ValueError, "address=62 is not a value"),
    ({"rotate": 45}, ValueError, "rotate=45"),
    ({"bus": "usb"}, ValueError, "bus='usb'"),
    ({"multiplex": 0}, ValueError, "multiplex=0"),
    ({"contrast": 256}, ValueError, "contrast=256"),
    ({"contrast": 1.5}, TypeError, "contrast: expected an int, a bool or a str, not float"),
    ({"invert": None}, TypeError, "not NoneType"),
])
def test_settings_it_does_not_take(settings, error, words):
    with pytest.raises(error) as raised:
        ostrel.Panel(**settings)
    assert words in str(raised.value)


def test_keywords_win_over_the_file(tmp_path, glass):
    conf = tmp_path / "panel.conf"
    conf.write_text("# a module that wants it reversed\ninvert = 1\n\ncontrast = 0x20\n")
    with ostrel.Panel(os.fsencode(conf)) as panel:
        assert (panel.invert, panel.contrast) == (True, 32)
    with ostrel.Panel(conf, keep_on_exit=True) as panel:
        assert (panel.invert, panel.contrast) == (True, 32)
        panel.show(PICTURE)
    assert glass() == inverted(PICTURE)
    with ostrel.Panel(str(conf), invert=False, contrast=7, keep_on_exit=True) as panel:
        assert (panel.invert, panel.contrast) == (False, 7)
        panel.show(PICTURE)
    assert glass() == PICTURE


@pytest.mark.parametrize("text, words", [
    ("contrast = 10\nbrightness = 3\n", "panel.conf:2"),
    ("address = 0x50\n", "panel.conf:1"),
])
def test_a_broken_file_is_an_error_naming_file_and_line(tmp_path, text, words):
    conf = tmp_path / "panel.conf"
    conf.write_text(text)
    with pytest.raises(ostrel.Error, match=re.escape(words)):
        ostrel.Panel(conf)


def test_a_missing_file_is_an_error(tmp_path):
    with pytest.raises(ostrel.Error, match="nowhere.conf"):
        ostrel.Panel(tmp_path / "nowhere.conf")


def test_properties_reach_the_panel(tmp_path, glass):
    trace = tmp_path / "trace"
    code = f"""
import ostrel
with ostrel.Panel() as panel:
    panel.contrast = 0x42
    print(panel.contrast)
"""
    done = run_python(code, tmp_path, OSTREL_SIM_TRACE=trace)
    assert done.returncode == 0, done.stderr
    assert done.stdout.endswith("66\n")
    # The contrast command and its value, whatever control bytes the transport puts around them.
    assert re.search(r"i2c-write .*81( [48]0)? 42 ack", trace.read_text())

    with ostrel.Panel(keep_on_exit=True) as panel:
        panel.show(PICTURE)
        panel.invert = True
        assert panel.invert is True
    assert glass() == inverted(PICTURE)

    with ostrel.Panel(keep_on_exit=True) as panel:
        panel.show(PICTURE)
        panel.power = False
        assert panel.power is False
    assert glass() == bytes(IMAGE_BYTES)

    with ostrel.Panel(keep_on_exit=True) as panel:
        panel.show(PICTURE)
        panel.power = False
        panel.power = True
        panel.invert = False
        assert (panel.power, panel.invert) == (True, False)
    assert glass() == PICTURE


@pytest.mark.parametrize("level, error", [(256, ValueError), (-1, ValueError), ("5", TypeError), (2.0, TypeError)])
def test_contrast_out_of_range(level, error):
    with ostrel.Panel() as panel:
        with pytest.raises(error):
            panel.contrast = level
        assert panel.contrast == 0


def test_clear_darkens_every_pixel(glass):
    with ostrel.Panel(keep_on_exit=True) as panel:
        panel.show(PICTURE)
        panel.clear()
    assert glass() == bytes(IMAGE_BYTES)


def test_a_closed_panel_raises_and_closing_again_is_harmless():
    panel = ostrel.Panel()
    panel.close()
    panel.close()
    assert panel.closed
    uses = [lambda: panel.show(PICTURE), lambda: panel.show_full(PICTURE), panel.clear,
            lambda: panel.contrast, lambda: setattr(panel, "contrast", 1), lambda: panel.power,
            lambda: setattr(panel, "power", True), lambda: panel.invert, lambda: setattr(panel, "invert", True),
            lambda: panel.bit_times, lambda: panel.__enter__()]
    for use in uses:
        with pytest.raises(ostrel.Error, match="closed"):
            use()
    # A wrong picture is still a wrong picture.
    with pytest.raises(ValueError):
        panel.show(b"")


def test_leaving_with_by_an_exception_closes_the_panel(glass):
    with pytest.raises(ZeroDivisionError):
        with ostrel.Panel() as panel:
            panel.show(PICTURE)
            1 / 0
    assert panel.closed
    # Without keep_on_exit the display went off.
    assert glass() == bytes(IMAGE_BYTES)


def test_error_is_an_oserror():
    assert issubclass(ostrel.Error, OSError)
    assert ostrel.Error.__module__ == "ostrel"


def test_a_panel_that_does_not_start_raises_and_prints_nothing(tmp_path):
    code = """
import ostrel
try:
    ostrel.Panel()
except ostrel.Error as e:
    raise SystemExit(f"{type(e).__name__}:{e}")
"""
    done = run_python(code, tmp_path, OSTREL_SIM_FAIL="no-panel")
    assert done.stdout == ""
    assert done.returncode == 1 and done.stderr.startswith("Error:") and len(done.stderr) > len("Error:\n")


def i2c_writes_at_open(tmp_path):
    trace = tmp_path / "open.trace"
    done = run_python("import ostrel; ostrel.Panel()", tmp_path, OSTREL_SIM_TRACE=trace)
    assert done.returncode == 0, done.stderr
    lines = trace.read_text().splitlines()
    return sum(1 for line in lines[:next(i for i, line in enumerate(lines) if line == "close")]
               if line.startswith("i2c-write"))


def test_a_refused_show_raises_and_the_next_one_repairs_the_glass(tmp_path):
    # The first write of the first show after the start-up is refused.
    first = i2c_writes_at_open(tmp_path) + 1
    code = f"""
import ostrel
panel = ostrel.Panel(keep_on_exit=True)
try:
    panel.show(bytes(range(256)) * 8)
except ostrel.Error as e:
    print("refused:", e)
panel.show({PICTURE!r})
panel.close()
"""
    done = run_python(code, tmp_path, OSTREL_SIM_FAIL=f"nack:{first}")
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("refused: ") and len(done.stdout.splitlines()) == 1
    assert done.stderr == ""
    assert read_pbm(tmp_path / "glass.pbm") == PICTURE


def test_a_program_that_uses_the_panel_prints_nothing(tmp_path):
    code = """
import ostrel
with ostrel.Panel(contrast=9) as panel:
    panel.show(bytes(2048))
    panel.show_full(bytes([0xF0]) * 2048)
    panel.contrast, panel.invert, panel.power = 3, True, False
"""
    done = run_python(code, tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


# The second module's reset and D/C lines on GPIOs of their own (the board's
# defaults for it), or starting it would reset and re-address the first.
@pytest.mark.parametrize("module2, second", [
    ("address=0x3D", "address=0x3D, rst_pin=22, dc_pin=24, cs_pin=7"),
    ("bus=spi", "bus='spi', rst_pin=22, dc_pin=24, cs_pin=7"),
])
def test_two_panels_at_once(tmp_path, module2, second):
    code = f"""
import ostrel
one = ostrel.Panel(keep_on_exit=True)
two = ostrel.Panel({second}, keep_on_exit=True)
one.show({pattern(3)!r})
two.show({pattern(4)!r})
one.contrast = 10
two.show({pattern(5)!r})
two.close()
one.close()
"""
    done = run_python(code, tmp_path, OSTREL_SIM_MODULE2=module2)
    assert done.returncode == 0, done.stderr
    assert read_pbm(tmp_path / "glass.pbm") == pattern(3)
    assert read_pbm(tmp_path / "glass-2.pbm") == pattern(5)


def test_find_config_names_the_file_the_programs_read(tmp_path, monkeypatch):
    conf = tmp_path / "mine.conf"
    conf.write_text("invert = 1\n")
    monkeypatch.setenv("OSTREL_CONFIG", str(conf))
    assert ostrel.find_config() == str(conf)
    with ostrel.Panel(ostrel.find_config()) as panel:
        assert panel.invert is True
    monkeypatch.setenv("OSTREL_CONFIG", str(tmp_path / "none.conf"))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))
    if not __import__("os").path.exists("/etc/ostrel/panel.conf"):
        assert ostrel.find_config() is None
