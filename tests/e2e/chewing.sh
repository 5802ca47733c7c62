# Starts ibus with the Chewing (Zhuyin) engine for the test that sources
# this after lib.sh, inside its own D-Bus session (dbus-run-session): ibus
# keeps its address and settings in the test's own folders, in memory only.
# Programs started afterwards type through it; stop_ibus ends it.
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

# 中 typed as Zhuyin: ㄓ (5) ㄨ (j) ㄥ (/), Space to convert, Return to commit.
type_zhong() {
  local key
  for key in 5 j slash space Return; do
    xdotool key "$key"
    sleep 0.3
  done
}
