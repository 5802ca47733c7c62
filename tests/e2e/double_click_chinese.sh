#!/usr/bin/env bash
# A Chinese cell of a pasted table row, selected by a double-click and typed
# over through ibus Chewing: the double-click selects the whole run of
# Chinese (電話號碼), as Qt's text boxes do, and offers it as the primary
# selection; Zhuyin 5 j / (ㄓㄨㄥ) and Space give 中, Return commits it in
# place of the selection; 去掉換行 and 複製 then give the row with 中 in the
# cell. Runs inside its own D-Bus session (dbus-run-session).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/chewing.sh"

start_nobr
set_clipboard '<tr><td>\xe5\xa7\x93\xe5\x90\x8d</td><td>\xe9\x9b\xbb\xe8\xa9\xb1\xe8\x99\x9f\xe7\xa2\xbc</td></tr>\r\n'
click paste

# Where the Chinese is drawn depends on the font: double-click along the
# first line, left to right, until the primary selection is the cell.
wanted=$(printf '\xe9\x9b\xbb\xe8\xa9\xb1\xe8\x99\x9f\xe7\xa2\xbc')
found=""
for x in $(seq 22 6 400); do
  xdotool mousemove --window "$window" "$x" 28 click --repeat 2 --delay 60 1
  sleep 0.6  # past the double-click interval, so the next is no triple click
  if [ "$(xclip -selection primary -o 2>/dev/null)" = "$wanted" ]; then found=$x; break; fi
done
[ -n "$found" ] || fail "no double-click on the line selected 電話號碼"

type_zhong

click join
click copy
clipboard_to "$work/copied"
stop_ibus
expect_bytes "$work/copied" '<tr><td>\xe5\xa7\x93\xe5\x90\x8d</td><td>\xe4\xb8\xad</td></tr>\r\n' \
  "the double-clicked cell typed over through the input method"
still_running
echo "ok"
