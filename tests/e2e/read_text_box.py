#!/usr/bin/python3
"""Reads nobr's text box over the AT-SPI bus as a screen reader does, types
one character with the real keyboard and reads again.

Usage: read_text_box.py PID TEXT TYPED TEXT_AFTER CARET_AFTER

TEXT is what the box must read as now, with the caret at its end; TYPED is
one character that xdotool types at the start of the text (Ctrl+Home first);
TEXT_AFTER and CARET_AFTER are what the box must read as then. Offsets are
characters as readers count them; each CR LF of the box reads as one "\\n".
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def find_application(pid, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                pass  # an application that went away while we looked
        time.sleep(0.2)
    fail(f"no application with pid {pid} on the accessibility bus")


def editable_texts(node):
    """The editable text objects under `node`, depth first."""
    found = []
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        if child.get_role() == Atspi.Role.TEXT and child.get_state_set().contains(Atspi.StateType.EDITABLE):
            found.append(child)
        found.extend(editable_texts(child))
    return found


def read(box):
    return (Atspi.Text.get_text(box, 0, -1), Atspi.Text.get_caret_offset(box),
            Atspi.Text.get_character_count(box))


def expect(what, seen, wanted):
    if seen != wanted:
        fail(f"{what}: read {seen!r}, expected {wanted!r}")


def collect_events(names, action, until, seconds=5):
    """Runs `action`, then gathers the events named until `until(events)`
    holds or time runs out."""
    events = []
    loop = GLib.MainLoop()

    def seen(event):
        events.append((event.type, event.detail1, event.detail2, event.any_data))
        if until(events):
            loop.quit()

    listener = Atspi.EventListener.new(seen)
    for name in names:
        listener.register(name)
    # Give the program a moment to learn that someone listens: it only
    # sends the events a listener asked for.
    GLib.timeout_add(700, lambda: (action(), False)[1])
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    for name in names:
        listener.deregister(name)
    return events


def main():
    pid, text, typed, text_after, caret_after = sys.argv[1:6]
    pid = int(pid)
    app = find_application(pid)
    boxes = editable_texts(app)
    if not boxes:
        fail("no editable text in the window")
    # The help panel is read-only; the one editable text is the box.
    box = boxes[0]
    expect("role", box.get_role_name(), "text")
    states = box.get_state_set()
    for state in (Atspi.StateType.FOCUSABLE, Atspi.StateType.MULTI_LINE):
        if not states.contains(state):
            fail(f"the text box is not {state.value_nick}")

    expect("text, caret, count", read(box), (text, len(text), len(text)))

    def type_at_start():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Home"], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "type", "--clearmodifiers", typed], check=True)

    events = collect_events(["object:text-changed:insert", "object:text-caret-moved"], type_at_start,
                            lambda seen: any(e[0] == "object:text-changed:insert" for e in seen)
                            and any(e[0] == "object:text-caret-moved" and e[1] == int(caret_after) for e in seen))
    inserts = [e for e in events if e[0] == "object:text-changed:insert"]
    expect("insertions announced (kind, at, length, text)", inserts,
           [("object:text-changed:insert", 0, len(typed), typed)])
    if not any(e[0] == "object:text-caret-moved" and e[1] == int(caret_after) for e in events):
        fail(f"no caret move to {caret_after} announced: {events!r}")
    expect("text, caret, count after typing", read(box), (text_after, int(caret_after), len(text_after)))
    print("ok: read", repr(text_after))


if __name__ == "__main__":
    main()
