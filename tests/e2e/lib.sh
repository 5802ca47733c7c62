# Shared steps of the end-to-end tests: start nobr, click its buttons where
# the user sees them, read and set the real clipboard.
set -euo pipefail

nobr=$1
work=$(mktemp -d)
pid=""
clipboard_owners=()  # the xclip processes this test started, by PID
stop_own_processes() {
  local own
  for own in $pid "${clipboard_owners[@]}"; do kill "$own" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_own_processes EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_nobr() {  # arguments for nobr, if any
  LC_ALL=C.UTF-8 "$nobr" "$@" &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --name 'Quorvane' | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 0.3
}

# The buttons' centres in the window, from left to right as the user sees them.
declare -A button_x=([load]=60 [paste]=156 [join]=252 [copy]=348 [save]=444)
click() {
  xdotool mousemove --window "$window" "${button_x[$1]}" 324 click 1
  sleep 0.5
}

# xclip serves the clipboard until another program takes it over. It stays
# in the foreground (-quiet), so that its PID is known and it is stopped with
# the test; it is ready once the clipboard reads back what it holds.
own_clipboard() {  # file with the bytes
  xclip -quiet -selection clipboard -i < "$1" >/dev/null 2>&1 &
  clipboard_owners+=($!)
  local tries
  for tries in $(seq 50); do
    xclip -selection clipboard -o 2>/dev/null | cmp -s - "$1" && return 0
    sleep 0.1
  done
  fail "the clipboard did not take the text"
}
set_clipboard() { printf '%b' "$1" > "$work/clipboard-in"; own_clipboard "$work/clipboard-in"; }
clipboard_to() { xclip -selection clipboard -o > "$1"; }

# The first window of nobr's other than its main window, once one is shown:
# a dialog or a message box, which comes only once the command before it
# (a load of a large file, say) is over. Nothing after a minute.
new_window() {
  local tries shown
  for tries in $(seq 600); do
    shown=$(xdotool search --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -v "^$window$" | head -n 1 || true)
    [ -n "$shown" ] && { echo "$shown"; return 0; }
    sleep 0.1
  done
}

# Answers the file dialog that is open: pastes the path into its name field
# (typing would open the completer) and presses Return. Empty: accept what
# the dialog offers.
answer_file_dialog() {
  local dialog
  dialog=$(new_window)
  [ -n "$dialog" ] || fail "no file dialog opened"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  if [ -n "$1" ]; then
    printf '%s' "$1" > "$work/clipboard-in"
    own_clipboard "$work/clipboard-in"
    xdotool key --clearmodifiers ctrl+a ctrl+v
    sleep 0.2
  fi
  xdotool key --clearmodifiers Return
  sleep 0.5
}

expect_bytes() {  # file, expected bytes (printf %b escapes)
  printf '%b' "$2" > "$work/expected"
  cmp "$1" "$work/expected" || { od -c "$1" | head; fail "$3"; }
}

# Clicks the copy button until the clipboard holds `size` bytes: the window
# answers the click once the paste before it has finished.
copy_when_done() {
  local size=$1
  for _ in $(seq 30); do
    click copy
    timeout 20 xclip -selection clipboard -o > "$work/copied" 2>/dev/null || true
    [ "$(stat -c %s "$work/copied")" -eq "$size" ] && return 0
    sleep 1
  done
  fail "the clipboard never held the $size bytes expected"
}

still_running() { kill -0 "$pid" 2>/dev/null || fail "nobr is no longer running"; }

# The program's message box (titled as the program), its text read as a
# screen reader hears it into $work/message; `what` names the step that
# failed when no box comes within `seconds`. Searched for again and again
# rather than with --sync: xdotool gives up on a BadWindow when a window
# closes while it looks (another program's, a drag source gone half-way).
read_message_box() {  # seconds, what was done
  local deadline=$((SECONDS + $1))
  message_box=""
  while [ -z "$message_box" ] && [ "$SECONDS" -lt "$deadline" ]; do
    message_box=$(xdotool search --onlyvisible --name '^nobr$' 2>/dev/null | head -n 1 || true)
    [ -n "$message_box" ] || sleep 0.2
  done
  still_running
  [ -n "$message_box" ] || fail "$2: no message box"
  /usr/bin/python3 "$(dirname "$0")/accessible.py" "$pid" alert > "$work/message" ||
    fail "$2: the message box's text"
}

# Closes the message box by its default button, as Return does, and checks
# that the window goes on.
close_message_box() {
  xdotool windowactivate --sync "$message_box" 2>/dev/null || true
  sleep 0.3
  xdotool key --clearmodifiers Return
  sleep 0.5
  still_running
}
