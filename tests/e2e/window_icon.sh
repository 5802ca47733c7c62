#!/usr/bin/env bash
# The window carries the program's own icon, in each size it comes in, where
# the taskbar and the window switcher read it (_NET_WM_ICON): not only the
# window manager's 48 px stand-in, which is all a window without an icon of
# its own shows.
source "$(dirname "$0")/lib.sh"
icons=$(dirname "$0")/../../packaging

start_nobr
/usr/bin/python3 "$(dirname "$0")/window_icon.py" "$window" \
  "$icons/icon-48.png" "$icons/icon-128.png" "$icons/icon-256.png" || fail "the window's icon"
still_running
echo "ok"
