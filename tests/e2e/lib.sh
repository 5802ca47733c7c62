# Shared steps of the end-to-end tests: start nobr, click its buttons where
# the user sees them, read and set the real clipboard.
set -euo pipefail

nobr=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; pkill -f "xclip" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_nobr() {
  LC_ALL=C.UTF-8 "$nobr" &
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

set_clipboard() { printf '%b' "$1" | xclip -selection clipboard -i; }
clipboard_to() { xclip -selection clipboard -o > "$1"; }

# Answers the file dialog that is open: pastes the path into its name field
# (typing would open the completer) and presses Return. Empty: accept what
# the dialog offers.
answer_file_dialog() {
  local dialog
  dialog=$(xdotool search --sync --onlyvisible --pid "$pid" --name '.' | grep -v "^$window$" | head -n 1)
  [ -n "$dialog" ] || fail "no file dialog opened"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  if [ -n "$1" ]; then
    printf '%s' "$1" | xclip -selection clipboard -i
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

still_running() { kill -0 "$pid" 2>/dev/null || fail "nobr is no longer running"; }
