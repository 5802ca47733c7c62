#!/usr/bin/python3
"""Reads nobr's text box over the AT-SPI bus as a screen reader does, types
one character with the real keyboard and reads again.

Usage: read_text_box.py PID TEXT TYPED TEXT_AFTER CARET_AFTER
       read_text_box.py --whole PID COUNT START

TEXT is what the box must read as now, with the caret at its end; TYPED is
one character that xdotool types at the start of the text (Ctrl+Home first);
TEXT_AFTER and CARET_AFTER are what the box must read as then. Offsets are
characters as screen readers count them; each CR LF of the box reads as one
"\\n". On the way the box must be heard by its name when it takes the focus.

With --whole, the box holds COUNT characters (of the Basic Multilingual
Plane, so that characters and UTF-16 units agree), more than one answer
carries: asking for all of them gets the longest answer, beginning with
START, and the program goes on answering.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


# What a screen reader says when the box takes the focus.
BOX_NAME = "HTML \u539f\u59cb\u78bc"
# The most characters one answer carries.
LONGEST_ANSWER = 16 * 1024 * 1024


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


def the_box(pid):
    boxes = editable_texts(find_application(pid))
    if not boxes:
        fail("no editable text in the window")
    # The help panel is read-only; the one editable text is the box.
    return boxes[0]


def expect_focus_heard_by_name(box):
    """Tab away from the box and back: the box takes the focus by its name,
    and nothing inside it claims the focus."""
    def tab_away_and_back():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "shift+Tab"], check=True)

    focused = []

    def took_focus(event):
        if event.detail1 == 1:
            focused.append(event.source)
        return focused and focused[-1].get_role() == Atspi.Role.TEXT

    collect_sources("object:state-changed:focused", tab_away_and_back, took_focus)
    if not focused:
        fail("no focus change heard")
    expect("role and name of what took the focus last",
           (focused[-1].get_role_name(), focused[-1].get_name()), ("text", BOX_NAME))
    for source in focused:
        parent = source.get_parent()
        if parent is not None and parent.get_role() == Atspi.Role.TEXT and parent.get_name() == BOX_NAME:
            fail(f"a {source.get_role_name()} named {source.get_name()!r} inside the box claims the focus")
    if not box.get_state_set().contains(Atspi.StateType.FOCUSED):
        fail("the box is not focused after Shift+Tab")
    for index in range(box.get_child_count()):
        child = box.get_child_at_index(index)
        if child is not None and child.get_state_set().contains(Atspi.StateType.FOCUSED):
            fail(f"child {index} of the box, named {child.get_name()!r}, says it is focused")


def collect_sources(name, action, until, seconds=5):
    """Runs `action`, then passes the events named to `until(event)` until
    it holds or time runs out."""
    loop = GLib.MainLoop()

    def seen(event):
        if until(event):
            loop.quit()

    listener = Atspi.EventListener.new(seen)
    listener.register(name)
    GLib.timeout_add(700, lambda: (action(), False)[1])
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    listener.deregister(name)


def resident_peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def read_whole(pid, count, start):
    """Asks for all of a box longer than one answer."""
    # Measuring and decoding megabytes takes longer than the library's
    # default wait for an answer.
    Atspi.set_timeout(60000, 60000)
    box = the_box(pid)
    expect("count", Atspi.Text.get_character_count(box), count)
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as clear:
            clear.write("5")  # the resident peak from here on
        before = resident_peak_kib(pid)
    except OSError:
        before = None
    whole = Atspi.Text.get_text(box, 0, -1)
    if before is not None:
        print(f"nobr's resident peak rose by {(resident_peak_kib(pid) - before) // 1024} MiB "
              f"answering {len(whole)} characters")
    expect("length of the answer to all of it", len(whole), LONGEST_ANSWER)
    expect("start of the answer", whole[:len(start)], start)
    # Still on the bus: it answers again, and the end of the text can be read.
    expect("count afterwards", Atspi.Text.get_character_count(box), count)
    tail = Atspi.Text.get_text(box, count - len(start), -1)
    expect("length of the text's end", len(tail), len(start))
    print("ok: asked for", count, "characters, got", len(whole))


def main():
    if sys.argv[1] == "--whole":
        read_whole(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
        return
    pid, text, typed, text_after, caret_after = sys.argv[1:6]
    pid = int(pid)
    box = the_box(pid)
    expect("role", box.get_role_name(), "text")
    expect("name", box.get_name(), BOX_NAME)
    expect_focus_heard_by_name(box)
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
