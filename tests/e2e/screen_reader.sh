#!/usr/bin/env bash
# A screen reader's view of the window over the real accessibility bus
# (AT-SPI): the window is a frame, an application's main window, named by
# its title, and the help panel beside the text box is named too. The box
# takes the focus by its name; after a paste it reads an editable text
# holding the joined line, with the caret at its end; after one typed
# character it hears that character inserted, and reads it in the text. Asking for all of a text longer than one answer gets the longest
# answer, and the program stays on the bus.
# Runs inside its own D-Bus session (dbus-run-session), where the
# accessibility bus is started on demand.
source "$(dirname "$0")/lib.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"

# Qt offers its accessibility bridge only when the desktop says a screen
# reader runs; a test has none, so it asks Qt for the bridge directly.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_nobr

/usr/bin/python3 "$(dirname "$0")/accessible.py" "$pid" tree > "$work/tree" || fail "the screen reader's view of the window"
grep -qx 'frame \[去掉Httml換行(Quorvane討論區專用的工具程式)\]' "$work/tree" ||
  fail "the window is not a frame named by its title: $(head -n 1 "$work/tree")"
grep -qx '  text \[說明\] 在Quorvane討論區發表文章時,.*' "$work/tree" ||
  fail "the help panel is not named 說明: $(grep Quorvane討論區發表 "$work/tree")"

set_clipboard '<table>\r\n<tr><td>\xe4\xb8\xad\xe6\x96\x87 text</td></tr>\r\n</table>\r\n'
click paste
# Into the text box, as a user would before typing.
xdotool mousemove --window "$window" 250 150 click 1
sleep 0.3

joined=$'<table><tr><td>\u4e2d\u6587 text</td></tr></table>\n'
/usr/bin/python3 "$(dirname "$0")/read_text_box.py" "$pid" "$joined" "x" "x$joined" 1 ||
  fail "the screen reader's reading"
still_running
kill "$pid"
wait "$pid" 2>/dev/null || true

# 17 Mi characters, more than the 16 Mi that one answer carries: cells of
# ten characters each.
cells=$((17 * 1024 * 1024 / 10))
python3 -c '
import sys
sys.stdout.buffer.write("<td>\u4e2d</td>".encode() * int(sys.argv[1]))
' "$cells" > "$work/long.htm"
start_nobr "$work/long.htm"
# Loaded, the text is joined into one line that ends in CR LF: one more.
/usr/bin/python3 "$(dirname "$0")/read_text_box.py" --whole "$pid" $((cells * 10 + 1)) \
  $'<td>\u4e2d</td><td>\u4e2d</td>' || fail "reading all of a long text"
still_running
echo "ok"
