#!/usr/bin/python3
"""Copy at forum sizes, end to end: until another program has the text.

The program holds a text of each size (pasted into it first, through the
real X clipboard); the clipboard is then given to another owner, and the time
runs from a synthetic click on the copy button (nobr) or Ctrl+A Ctrl+C (an
editor) until `xclip -o` has read every byte of the copy: it is asked again
until it gives as many bytes as the program holds. Beside it, in the same
run, the floor of any X clipboard transfer: `xclip -o` reading the same
bytes from an `xclip -i` owner.

Figures only, never a verdict. Run inside an X server with a window manager
(tests/e2e/with-xvfb does both):

  tests/e2e/with-xvfb bench/copy_latency.py build/nobr [geany]

Needs python3-xlib and xclip; geany only to measure it beside nobr.
RUNS (default 7) sets the runs of each figure; SIZES a comma-separated
subset of the sizes' labels.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib.ext import damage

from paste_latency import Geany, Nobr, Screen, end_program, offer_clipboard, table_html

SIZES = [("10 KB", 10_000), ("1 MiB", 1 << 20), ("16 MiB", 16 << 20), ("64 MiB", 64 << 20)]
if os.environ.get("SIZES"):
    SIZES = [s for s in SIZES if s[0] in os.environ["SIZES"].split(",")]
RUNS = int(os.environ.get("RUNS", "7"))


def read_clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=120).stdout


def another_owner(folder):
    """The clipboard given to a short text of another program, so that a
    reading gives the copy only once the program has taken the clipboard.
    Started again should it go before it has the clipboard (on a busy
    machine xclip may be stopped before it has forked its server)."""
    owner = offer_clipboard(b"-", folder, foreground=True)
    while read_clipboard() != b"-":
        if owner.poll() is not None:
            owner = offer_clipboard(b"-", folder, foreground=True)
        time.sleep(0.01)
    return owner


def stop(owner):
    owner.kill()
    owner.wait()


def timed_copy(copy, size):
    start = time.perf_counter()
    copy()
    while True:
        held = read_clipboard()
        if len(held) == size:
            return (time.perf_counter() - start) * 1000, held


def floor(data, folder):
    owner = offer_clipboard(data, folder)
    try:
        while read_clipboard() != data:
            time.sleep(0.01)
        timings = []
        for _ in range(RUNS):
            start = time.perf_counter()
            held = read_clipboard()
            timings.append((time.perf_counter() - start) * 1000)
            assert held == data
        return timings
    finally:
        stop(owner)


def run(program_kind, folder):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    program = subprocess.Popen(program_kind.command, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = []
    try:
        screen = Screen()
        window = screen.find_window(program_kind.title)
        window.damage_create(damage.DamageReportRawRectangles)
        screen.settle(window, quiet=1.0)
        for label, size in SIZES:
            text = table_html(size)
            owner = offer_clipboard(text, folder)
            program_kind.prepare(screen, window)
            screen.settle(window)
            program_kind.paste(screen, window)
            screen.settle(window, quiet=program_kind.quiet)
            stop(owner)
            # What the program holds: nobr joins the lines and ends the line
            # with CR LF; an editor holds the text as it came.
            held = text.replace(b"\n", b"") + b"\r\n" if isinstance(program_kind, Nobr) else text
            timings = []
            for _ in range(RUNS):
                owner = another_owner(folder)
                timing, copied = timed_copy(lambda: program_kind.copy(screen, window), len(held))
                timings.append(timing)
                stop(owner)
                screen.settle(window)
            if copied != held:
                raise SystemExit(f"{program_kind.title} copied other bytes at {label}")
            figures.append((label, timings, held))
    finally:
        end_program(program)
    return figures


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        results = {"nobr": run(Nobr(sys.argv[1]), folder)}
        if "geany" in sys.argv[2:]:
            results["geany"] = run(Geany(), folder)
        # The floor of the bytes nobr copies, read as they are.
        results["xclip floor"] = [(label, floor(held, folder), held) for label, _, held in results["nobr"]]
    print(f"{'size':>8}" + "".join(f"{name + ' median':>20}{'min':>9}" for name in results)
          + f"{'nobr/floor':>12}")
    for row, (label, _) in enumerate(SIZES):
        line = f"{label:>8}"
        medians = {}
        for name, figures in results.items():
            timings = figures[row][1]
            medians[name] = statistics.median(timings)
            line += f"{medians[name]:>17.1f} ms{min(timings):>9.1f}"
        line += f"{medians['nobr'] / medians['xclip floor']:>12.2f}"
        print(line)


if __name__ == "__main__":
    main()
