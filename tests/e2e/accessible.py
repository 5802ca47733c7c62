#!/usr/bin/python3
"""Works nobr's windows over the AT-SPI bus, as assistive technology does,
where no program may send input to another's windows (Wayland).

Usage:
  accessible.py PID press BUTTON   presses the button named BUTTON, in
                                   whichever of the program's windows shows it
  accessible.py PID focus BUTTON   gives that button the keyboard focus
  accessible.py PID fill NAME TEXT puts TEXT into the text field named NAME
  accessible.py PID windows        prints each open window: role, then name
  accessible.py PID tree           prints each open window and what is in it,
                                   one a line, indented by depth: role, name
                                   in brackets, and a text's first words
  accessible.py PID active         waits until one of its windows is active
  accessible.py PID alert          waits for a message box and prints its
                                   title, then its text, each on a line
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, find, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = find()
        except GLib.Error:
            found = None  # a window that went away while we looked
        if found is not None:
            return found
        time.sleep(0.2)
    fail(f"no {what} within {seconds} s")


def application(pid):
    def find():
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return wait_for(f"application with pid {pid} on the accessibility bus", find)


def windows(app):
    return [window for window in (app.get_child_at_index(i) for i in range(app.get_child_count()))
            if window is not None]


def descendants(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield child
            yield from descendants(child)


def tree(node, depth=0):
    line = f"{'  ' * depth}{node.get_role_name()} [{node.get_name()}]"
    if node.get_role() == Atspi.Role.TEXT:
        # The start of the text only: the box may hold a very long line.
        line += " " + Atspi.Text.get_text(node, 0, 40).split("\n")[0]
    print(line.rstrip())
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            tree(child, depth + 1)


def act(app, name, action):
    def find():
        for window in windows(app):
            for node in descendants(window):
                if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name \
                        and node.get_state_set().contains(Atspi.StateType.SHOWING):
                    return node
        return None
    button = wait_for(f"button {name!r}", find)
    with warnings.catch_warnings():
        # The one name of an action this version of the bindings offers.
        warnings.simplefilter("ignore", DeprecationWarning)
        actions = [Atspi.Action.get_action_name(button, i) for i in range(Atspi.Action.get_n_actions(button))]
    if action not in actions:
        fail(f"the button {name!r} offers no {action}, only {actions}")
    Atspi.Action.do_action(button, actions.index(action))


def fill(app, name, text):
    def find():
        for window in windows(app):
            for node in descendants(window):
                if node.get_role() == Atspi.Role.TEXT and node.get_name() == name \
                        and node.get_state_set().contains(Atspi.StateType.EDITABLE):
                    return node
        return None
    field = wait_for(f"text field {name!r}", find)
    if not Atspi.EditableText.set_text_contents(field, text):
        fail(f"the text field {name!r} refused the text")


def alert(app):
    box = wait_for("message box", lambda: next(
        (window for window in windows(app) if window.get_role() == Atspi.Role.ALERT), None))
    labels = [node.get_name() for node in descendants(box) if node.get_role() == Atspi.Role.LABEL]
    print(box.get_name())
    print("\n".join(labels))


def main():
    if len(sys.argv) < 3:
        fail(__doc__)
    pid, command = int(sys.argv[1]), sys.argv[2]
    app = application(pid)
    if command == "press" and len(sys.argv) == 4:
        act(app, sys.argv[3], "Press")
    elif command == "focus" and len(sys.argv) == 4:
        act(app, sys.argv[3], "SetFocus")
    elif command == "windows":
        for window in windows(app):
            print(window.get_role_name(), window.get_name())
    elif command == "tree":
        for window in windows(app):
            tree(window)
    elif command == "fill" and len(sys.argv) == 5:
        fill(app, sys.argv[3], sys.argv[4])
    elif command == "active":
        wait_for("active window", lambda: next(
            (window for window in windows(app) if window.get_state_set().contains(Atspi.StateType.ACTIVE)), None))
    elif command == "alert":
        alert(app)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main()
