#!/usr/bin/python3
"""Prints the texts of the message box nobr shows, read over the AT-SPI bus
as a screen reader reads them, one a line.

Usage: read_message_box.py PID
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass  # an application that went away while we looked
    return None


def texts(node):
    """The names and texts of the labels under `node`, depth first."""
    found = []
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        if child.get_role() == Atspi.Role.LABEL:
            found.append(child.get_name() or Atspi.Text.get_text(child, 0, -1))
        found.extend(texts(child))
    return found


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        app = application(pid)
        if app is not None:
            for index in range(app.get_child_count()):
                window = app.get_child_at_index(index)
                if window is not None and window.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG):
                    print("\n".join(texts(window)))
                    return 0
        time.sleep(0.2)
    print("no message box on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
