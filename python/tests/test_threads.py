"""Other threads run while the bus works. At the board's real clock and a
slow bus one full picture keeps the bus busy for about a second, and the
next write waits for it; the main thread, which only ever waits for the GIL,
notes the time between short sleeps: it can only do so while the worker
does not hold the GIL."""

import threading
import time

import ostrel

from conftest import pattern, run_python


def test_the_gil_is_released_while_the_bus_works(tmp_path):
    code = f"""
import threading, time
import ostrel
panel = ostrel.Panel()
span = []
def show():
    panel.show_full({pattern(11)!r})
    start = time.monotonic()
    panel.show_full({pattern(12)!r})
    span.extend([start, time.monotonic()])
worker = threading.Thread(target=show)
worker.start()
seen = []
while worker.is_alive():
    seen.append(time.monotonic())
    time.sleep(0.005)
worker.join()
start, end = span
print(round(end - start, 2), sum(1 for t in seen if start + 0.1 < t < end - 0.1))
panel.close()
"""
    done = run_python(code, tmp_path, OSTREL_SIM_CLOCK="real", OSTREL_SIM_I2C_HZ=20000)
    assert done.returncode == 0, done.stderr
    took, ran_meanwhile = done.stdout.splitlines()[-1].split()
    assert float(took) > 0.5, done.stdout  # the slow bus did slow it
    assert int(ran_meanwhile) > 0, done.stdout


def test_a_close_from_another_thread_waits_for_the_show():
    panel = ostrel.Panel()
    failures = []

    def shows():
        try:
            for n in range(200):
                panel.show(pattern(n % 3))
        except ostrel.Error as e:
            failures.append(str(e))

    worker = threading.Thread(target=shows)
    worker.start()
    time.sleep(0.001)
    panel.close()
    worker.join()
    # Either the shows ended first, or the next one after close raised.
    assert failures in ([], ["the panel is closed"])
