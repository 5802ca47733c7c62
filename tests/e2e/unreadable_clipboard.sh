#!/usr/bin/env bash
# A clipboard that holds text the box cannot read: its owner refuses what it
# lists, goes away when asked for it or half-way through, stops sending, or
# goes away while the box's menu is open. "貼上" and the HTML entry of the
# box's menu say so in the failure box, read over the accessibility bus, and
# the box keeps its text, which copies out byte for byte.
# Runs inside its own D-Bus session (dbus-run-session).
source "$(dirname "$0")/lib.sh"
owner_program=$2
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_nobr
set_clipboard '<p>MARKER</p>\n'
click paste

printf '<table><tr><td>x</td></tr></table>\n' > "$work/table.html"
printf 'x\n' > "$work/plain.txt"
head -c $(( 1024 * 1024 )) /dev/zero | tr '\0' 'y' > "$work/long.html"

# An owner of the test's own, as a browser offers a table: its HTML and its
# plain text. It is ready once it says so.
offer() {  # owner options, then TYPE FILE pairs
  "$owner_program" "$@" > "$work/owner.out" 2>&1 &
  clipboard_owners+=($!)
  local tries
  for tries in $(seq 50); do
    grep -qx ready "$work/owner.out" && return 0
    sleep 0.1
  done
  fail "the owner did not take the clipboard"
}

open_menu() {
  xdotool mousemove --window "$window" 200 150 click 3
  sleep 0.5
}
choose_html_entry() {
  open_menu
  xdotool key --clearmodifiers h
  sleep 0.5
}

# The failure box says the clipboard cannot be read; closed, the window goes
# on with its text as it was.
expect_unreadable() {  # what was done
  read_message_box 20 "$1"
  grep -qx 'Cannot read the clipboard\.' "$work/message" ||
    { head -c 300 "$work/message"; fail "$1: the box does not say the clipboard cannot be read"; }
  close_message_box
  click copy
  clipboard_to "$work/copied"
  expect_bytes "$work/copied" '<p>MARKER</p>\r\n' "$1: the text from before"
}

offer --refuse UTF8_STRING text/html "$work/table.html" UTF8_STRING "$work/plain.txt"
click paste
expect_unreadable "paste, the plain text refused"

offer --refuse text/html text/html "$work/table.html" UTF8_STRING "$work/plain.txt"
choose_html_entry
expect_unreadable "the HTML entry, the HTML refused"

offer --quit-when-asked text/html "$work/table.html" UTF8_STRING "$work/plain.txt"
click paste
expect_unreadable "paste, the owner gone when asked"

offer --quit-after 3 text/html "$work/long.html" UTF8_STRING "$work/long.html"
choose_html_entry
expect_unreadable "the HTML entry, the owner gone half-way"

offer --stall-after 3 text/html "$work/long.html" UTF8_STRING "$work/long.html"
click paste
expect_unreadable "paste, the owner stopped half-way"

# The owner quits while the menu, opened with its HTML there, is open.
offer text/html "$work/table.html" UTF8_STRING "$work/plain.txt"
open_menu
kill "${clipboard_owners[-1]}"
sleep 0.3
xdotool key --clearmodifiers h
sleep 0.5
expect_unreadable "the HTML entry, the owner gone while the menu was open"

echo "ok"
