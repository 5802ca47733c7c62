#!/usr/bin/env bash
# The program on a Wayland desktop: weston (its X11 backend, inside the
# test's own X server, which gives it a keyboard and a pointer) with nobr as
# a native Wayland client. A missing file named on the command line, and
# one named in the load dialog, show the failure box as a child of the
# window, and the window goes on: text copied with wl-copy is pasted and
# joined, and wl-paste reads back the joined line. Wayland lets no program put input into another's windows:
# the test finds the box and the buttons over the accessibility bus, as
# assistive technology does, and presses a button with a real Space typed
# into the compositor once the focus is on it.
# Runs inside its own D-Bus session (dbus-run-session) and runtime folder
# (with-xvfb), where the compositor's socket and the accessibility bus live.
source "$(dirname "$0")/lib.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"
[ -d "${XDG_RUNTIME_DIR:-}" ] || fail "run inside with-xvfb, which gives the test a runtime folder of its own"

socket=wayland-nobr-test
weston --no-config --backend=x11-backend.so --use-pixman --width=1024 --height=768 --idle-time=0 \
  --socket="$socket" --log="$work/weston.log" &
weston=$!
trap 'stop_own_processes; kill "$weston" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(cat "$work/weston.log")"

# Real input reaches the program through the compositor: a key typed into
# weston's own window on the X server.
x_display=$DISPLAY
compositor_window=$(xdotool search --sync --class '^Weston Compositor$' | head -n 1)
type_key() { DISPLAY=$x_display xdotool key --window "$compositor_window" --clearmodifiers "$1"; sleep 0.5; }
# A button is clicked with the keyboard: the focus put on it, then Space.
# Only real input gives the program the serial the compositor asks of it
# before it may set the clipboard.
click() { accessible focus "$1"; sleep 0.2; type_key space; }
# wl-copy and wl-paste each take the keyboard for a moment with a window of
# their own; a key pressed before the program's window is active again is lost.
keyboard_back() { accessible active || fail "the window did not get the keyboard back"; }

# From here on Wayland clients only: nothing may reach the X server.
unset DISPLAY
export WAYLAND_DISPLAY=$socket
accessible() { /usr/bin/python3 "$(dirname "$0")/accessible.py" "$pid" "$@"; }

# Qt offers its accessibility bridge only when the desktop says a screen
# reader runs; a test has none, so it asks Qt for the bridge directly. The
# client's side of the Wayland protocol is logged, to see what the program
# tells the compositor about its windows.
missing="$work/missing.html"
env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WAYLAND_DEBUG=client LC_ALL=C.UTF-8 \
  "$nobr" "$missing" 2>"$work/protocol.log" &
pid=$!

# The compositor learns which window a box belongs to only from the parent
# the box's own window names: each failure box must name the main window.
expect_failure_box() {  # the message
  local box parent
  box=$(accessible alert)
  [ "$box" = "nobr"$'\n'"$1" ] || fail "the failure box reads: $box"
  parent=$(awk '
    /get_toplevel\(new id xdg_toplevel@/ { match($0, /xdg_toplevel@[0-9]+\)/); delete parent[substr($0, RSTART, RLENGTH - 1)] }
    /xdg_toplevel@[0-9]+\.set_title\("nobr"\)/ { match($0, /xdg_toplevel@[0-9]+/); box = substr($0, RSTART, RLENGTH) }
    /xdg_toplevel@[0-9]+\.set_title\(".*Quorvane/ { match($0, /xdg_toplevel@[0-9]+/); window = substr($0, RSTART, RLENGTH) }
    /xdg_toplevel@[0-9]+\.set_parent\(/ { match($0, /xdg_toplevel@[0-9]+/); child = substr($0, RSTART, RLENGTH)
                                          match($0, /\(xdg_toplevel@[0-9]+\)/); parent[child] = substr($0, RSTART + 1, RLENGTH - 2) }
    END { print (box == "" ? "no box" : (parent[box] == "" ? "none" : (parent[box] == window ? "the window" : parent[box]))) }
  ' "$work/protocol.log")
  [ "$parent" = "the window" ] || fail "the failure box for \"$1\" has as parent $parent, not the window"
  accessible press OK
  for _ in $(seq 50); do
    accessible windows | grep -q '^alert' || break
    sleep 0.1
  done
  accessible windows | grep -q '^alert' && fail "the failure box did not close"
  still_running
}
expect_failure_box "Cannot open file $missing."

# The same for a name typed into the load dialog.
accessible press 讀入Html檔
accessible fill "File name:" "$work/also-missing.html"
accessible press Open
expect_failure_box "Cannot open file $work/also-missing.html."

# The clipboard: wl-copy serves it until another program takes it over; it
# stays in the foreground so that it is stopped with the test.
printf '<table>\r\n<tr><td>\xe4\xb8\xad\xe6\x96\x87 text</td></tr>\n</table>\r\n' > "$work/clipboard-in"
wl-copy --foreground --type 'text/plain;charset=utf-8' < "$work/clipboard-in" &
clipboard_owners+=($!)
for _ in $(seq 50); do
  wl-paste --no-newline 2>/dev/null | cmp -s - "$work/clipboard-in" && break
  sleep 0.1
done
wl-paste --no-newline | cmp -s - "$work/clipboard-in" || fail "the clipboard did not take the text"

keyboard_back
click 貼上  # pastes and joins at once
click 複製
{ tr -d '\r\n' < "$work/clipboard-in"; printf '\r\n'; } > "$work/expected"
for _ in $(seq 50); do
  wl-paste --no-newline > "$work/copied" 2>/dev/null && cmp -s "$work/copied" "$work/expected" && break
  sleep 0.1
done
cmp "$work/copied" "$work/expected" || { od -c "$work/copied" | head; fail "the joined line did not come back through the Wayland clipboard"; }
still_running
echo "ok"
