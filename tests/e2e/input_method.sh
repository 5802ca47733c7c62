#!/usr/bin/env bash
# Chinese typed through a real input method: ibus with the Chewing (Zhuyin)
# engine. In a joined line "<td></td>" the user puts the caret after "<td>"
# and types 5 j / (ㄓㄨㄥ) and Space, which gives 中, and Return, which
# commits it; the join and copy buttons then give the line with 中 in it.
# Runs inside its own D-Bus session (dbus-run-session), see chewing.sh.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/chewing.sh"

start_nobr
set_clipboard '<td>\r\n</td>\r\n'
click paste

# Into the text box, then the caret after "<td>" with the keyboard; the
# engine passes on keys it has no use for.
xdotool mousemove --window "$window" 250 150 click 1
sleep 0.3
xdotool key --delay 150 ctrl+Home Right Right Right Right
type_zhong

click join
click copy
clipboard_to "$work/copied"
stop_ibus
expect_bytes "$work/copied" '<td>\xe4\xb8\xad</td>\r\n' "Chinese typed through the input method"
still_running
echo "ok"
