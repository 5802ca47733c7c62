#!/usr/bin/env bash
# A failure shows an error box captioned with the program's name; once it is
# closed the window goes on.
source "$(dirname "$0")/lib.sh"
start_nobr

click load
answer_file_dialog "$work/missing.htm"
box=$(xdotool search --sync --onlyvisible --name '^nobr$' | head -n 1)
[ -n "$box" ] || fail "no message box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
sleep 0.5
xdotool search --onlyvisible --name '^nobr$' >/dev/null && fail "the message box did not close"

still_running
set_clipboard 'a\nb\n'
click paste
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" 'ab\r\n' "the window did not go on after the failure"
echo "ok"
