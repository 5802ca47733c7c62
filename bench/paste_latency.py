#!/usr/bin/python3
"""Paste at forum sizes, end to end, as a person feels it.

Text of each size is offered on the real X clipboard by xclip; the program
is told to paste by a synthetic click (XTest) on its paste button (nobr) or
by a synthetic Ctrl+V with the text selected (an editor), and the time runs
until the program has drawn its text box for the last time: the X server's
DAMAGE extension reports each area a program draws, and the last drawing of
most of the text box, before the program answers a ping and then draws
nothing more for half a second, ends the time (a caret's blink or a button
drawn pressed is too small to count). What the program holds afterwards is
copied out and counted, so a paste that never happened cannot pass for a
fast one.

Figures only, never a verdict. Run inside an X server with a window manager
(tests/e2e/with-xvfb does both):

  tests/e2e/with-xvfb bench/paste_latency.py build/nobr [geany]

Needs python3-xlib and xclip; geany only to measure it beside nobr.
"""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import damage, xtest

SIZES = [("10 KB", 10_000), ("100 KB", 100_000), ("1 MiB", 1 << 20), ("16 MiB", 16 << 20)]
RUNS = int(os.environ.get("RUNS", "7"))
# nobr's form: the buttons' middles and the text box, in window coordinates.
PASTE_BUTTON = (112 + 89 // 2, 312 + 25 // 2)
COPY_BUTTON = (304 + 89 // 2, 312 + 25 // 2)
NOBR_TEXT_BOX = (16, 16, 497, 289)


def table_html(size):
    """HTML table rows with Traditional Chinese, LF line breaks, `size` bytes
    or the one or two fewer that end it after a whole character: no program
    offers a text that ends in half a character."""
    row = "<tr>\n  <td>姓名</td>\n  <td>電話號碼 0912-345-678</td>\n</tr>\n".encode()
    return (row * (size // len(row) + 1))[:size].decode("utf-8", "ignore").encode()


class Screen:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.d.damage_query_version()
        # Qt answers a ping to the root window's structure listeners, GTK to
        # its substructure listeners.
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.ping_atom = self.d.intern_atom("_NET_WM_PING")
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")

    def find_window(self, name_part, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self._search(self.root, name_part)
            if found:
                return found
            time.sleep(0.1)
        raise SystemExit(f"no window named like {name_part!r}")

    def _search(self, window, name_part):
        try:
            prop = window.get_full_property(self.net_wm_name, self.utf8)
            name = bytes(prop.value).decode("utf-8", "replace") if prop else ""
            if name_part in name and window.get_attributes().map_state == X.IsViewable:
                return window
            for child in window.query_tree().children:
                found = self._search(child, name_part)
                if found:
                    return found
        except Exception:
            pass
        return None

    def click(self, window, x, y):
        origin = window.translate_coords(self.root, 0, 0)
        xtest.fake_input(self.d, X.MotionNotify, x=-origin.x + x, y=-origin.y + y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.flush()

    def key(self, keysym_name, with_control=False):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        control = self.d.keysym_to_keycode(XK.string_to_keysym("Control_L"))
        if with_control:
            xtest.fake_input(self.d, X.KeyPress, control)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        if with_control:
            xtest.fake_input(self.d, X.KeyRelease, control)
        self.d.flush()

    def settle(self, window, quiet=0.3, timeout=120):
        """Until the program answers a ping and has drawn nothing but a caret for `quiet` s."""
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        event = protocol.event.ClientMessage(window=window, client_type=self.protocols,
                                             data=(32, [self.ping_atom, stamp, window.id, 0, 0]))
        window.send_event(event, event_mask=0)
        self.d.flush()
        answered = False
        last = time.monotonic()
        deadline = last + timeout
        while time.monotonic() < deadline:
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.ClientMessage and e.client_type == self.protocols and e.data[1][1] == stamp:
                    answered = True
                elif e.type == self.d.extension_event.DamageNotify and min(e.area.width, e.area.height) > 24:
                    last = time.monotonic()  # a drawing larger than a blinking caret
            if answered and time.monotonic() - last > quiet:
                return
            time.sleep(0.001)
        raise SystemExit("the program did not settle within two minutes")

    def last_drawing(self, window, area, quiet=0.5, timeout=120):
        """When the program last drew most of `area` (x, y, width, height)
        before it answered a ping and then drew nothing for `quiet` s."""
        x, y, width, height = area
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        answered = False
        pinged = False
        last = None
        quiet_since = time.monotonic()
        deadline = quiet_since + timeout
        while time.monotonic() < deadline:
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.ClientMessage and e.client_type == self.protocols and e.data[1][1] == stamp:
                    answered = True
                elif e.type == self.d.extension_event.DamageNotify:
                    a = e.area
                    overlap_w = min(a.x + a.width, x + width) - max(a.x, x)
                    overlap_h = min(a.y + a.height, y + height) - max(a.y, y)
                    if overlap_w >= width // 2 and overlap_h >= height // 2:
                        last = time.perf_counter()
                        quiet_since = time.monotonic()
                        if not pinged:
                            # Pinged only once the program has drawn: an editor
                            # that reads the clipboard in the background answers
                            # pings meanwhile, and its last drawing is what counts.
                            event = protocol.event.ClientMessage(
                                window=window, client_type=self.protocols,
                                data=(32, [self.ping_atom, stamp, window.id, 0, 0]))
                            window.send_event(event, event_mask=0)
                            self.d.flush()
                            pinged = True
            if answered and last is not None and time.monotonic() - quiet_since > quiet:
                return last
            time.sleep(0.0002)
        raise SystemExit("the program did not finish drawing within two minutes")


def offer_clipboard(data, folder, foreground=False):
    """xclip offering `data`; in the foreground (-quiet), the process is the
    owner itself, and ends when another program takes the clipboard."""
    path = os.path.join(folder, "clip")
    with open(path, "wb") as f:
        f.write(data)
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING"]
                             + (["-quiet"] if foreground else []) + ["-i", path],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    return owner


def copied_bytes(screen, window, copy):
    copy()
    screen.settle(window)
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=60)
    return len(out.stdout)


class Nobr:
    command = None
    title = "Quorvane"
    # nobr reads the clipboard before it answers anything, so half a second
    # without drawing after its answer means it is done.
    quiet = 0.5

    def __init__(self, path):
        self.command = [path]

    def text_area(self, window):
        return NOBR_TEXT_BOX

    def prepare(self, screen, window):
        pass

    def paste(self, screen, window):
        screen.click(window, *PASTE_BUTTON)

    def copy(self, screen, window):
        screen.click(window, *COPY_BUTTON)


class Geany:
    title = "Geany"
    # GTK reads the clipboard in the background, answering pings meanwhile:
    # a large text arrives after it has drawn the emptied selection and then
    # nothing for more than half a second.
    quiet = 3.0

    def __init__(self):
        self.command = ["geany", "-i", "-n", "-c", tempfile.mkdtemp()]

    def text_area(self, window):
        # Most of the window is the editor; the tool bar and status bar are
        # thin, so a drawing of half the window's height is the text.
        g = window.get_geometry()
        return (0, 0, g.width, g.height)

    def prepare(self, screen, window):
        # The text is selected first, so that the paste replaces it as
        # nobr's paste replaces its text.
        screen.key("a", with_control=True)

    def paste(self, screen, window):
        screen.key("v", with_control=True)

    def copy(self, screen, window):
        screen.key("a", with_control=True)
        screen.key("c", with_control=True)


def end_program(program):
    program.send_signal(signal.SIGTERM)
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()


def run(program_kind):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    program = subprocess.Popen(program_kind.command, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = []
    try:
        screen = Screen()
        window = screen.find_window(program_kind.title)
        window.damage_create(damage.DamageReportRawRectangles)
        screen.settle(window, quiet=1.0)
        area = program_kind.text_area(window)
        with tempfile.TemporaryDirectory() as folder:
            for label, size in SIZES:
                owner = offer_clipboard(table_html(size), folder)
                timings = []
                try:
                    for _ in range(RUNS):
                        program_kind.prepare(screen, window)
                        screen.settle(window)
                        start = time.perf_counter()
                        program_kind.paste(screen, window)
                        timings.append((screen.last_drawing(window, area, program_kind.quiet) - start) * 1000)
                finally:
                    owner.kill()
                    owner.wait()
                held = copied_bytes(screen, window, lambda: program_kind.copy(screen, window))
                figures.append((label, timings, held))
    finally:
        end_program(program)
    return figures


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    results = {"nobr": run(Nobr(sys.argv[1]))}
    if "geany" in sys.argv[2:]:
        results["geany"] = run(Geany())
    print(f"{'size':>8}" + "".join(f"{name + ' median':>16}{'min':>9}{'max':>9}{'held':>11}"
                                    for name in results))
    for row, (label, _) in enumerate(SIZES):
        line = f"{label:>8}"
        for figures in results.values():
            _, timings, held = figures[row]
            line += f"{statistics.median(timings):>13.1f} ms{min(timings):>9.1f}{max(timings):>9.1f}{held:>11}"
        print(line)


if __name__ == "__main__":
    main()
