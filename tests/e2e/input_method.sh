#!/usr/bin/env bash
# Chinese typed through a real input method: ibus with the Chewing (Zhuyin)
# engine. In a joined line "<td></td>" the user puts the caret after "<td>"
# and types 5 j / (ㄓㄨㄥ) and Space, which gives 中, and Return, which
# commits it; the join and copy buttons then give the line with 中 in it.
# Runs inside its own D-Bus session (dbus-run-session): ibus keeps its
# address and settings in this test's own folders, in memory only.
source "$(dirname "$0")/lib.sh"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"

export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
ibus-daemon --xim --panel=disable --emoji-extension=disable --config=/usr/libexec/ibus-memconf \
  >"$work/ibus.log" 2>&1 &
ibus=$!
trap 'kill "$ibus" 2>/dev/null || true; stop_own_processes' EXIT
stop_ibus() { kill "$ibus" 2>/dev/null || true; wait "$ibus" 2>/dev/null || true; }

for _ in $(seq 100); do
  ibus engine chewing >/dev/null 2>&1 && break
  sleep 0.2
done
[ "$(ibus engine 2>/dev/null)" = chewing ] || { cat "$work/ibus.log" >&2; stop_ibus; fail "ibus did not take the Chewing engine"; }
IBUS_ADDRESS=$(ibus address)
export IBUS_ADDRESS QT_IM_MODULE=ibus

start_nobr
set_clipboard '<td>\r\n</td>\r\n'
click paste

# Into the text box, then the caret after "<td>" with the keyboard; the
# engine passes on keys it has no use for.
xdotool mousemove --window "$window" 250 150 click 1
sleep 0.3
xdotool key --delay 150 ctrl+Home Right Right Right Right
for key in 5 j slash space Return; do
  xdotool key "$key"
  sleep 0.3
done

click join
click copy
clipboard_to "$work/copied"
stop_ibus
expect_bytes "$work/copied" '<td>\xe4\xb8\xad</td>\r\n' "Chinese typed through the input method"
still_running
echo "ok"
