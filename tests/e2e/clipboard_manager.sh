#!/usr/bin/env bash
# The clipboard outlives the program where a clipboard manager runs: copied,
# then the window closed, the text is the manager's, and a later reader gets
# it byte for byte. The manager is Xfce's settings daemon (xfsettingsd),
# which keeps the clipboard as the freedesktop clipboard-manager convention
# asks (SAVE_TARGETS).
source "$(dirname "$0")/lib.sh"

manager_running() {
  /usr/bin/python3 -c 'from Xlib import display; d = display.Display(); import sys
sys.exit(0 if d.get_selection_owner(d.intern_atom("CLIPBOARD_MANAGER")) else 1)'
}

python3 - "$work" <<'EOF2'
import sys
rows = "".join(f"<tr><td>{i}</td><td>中文 café 😀</td></tr>\n" for i in range(30000))
open(f"{sys.argv[1]}/rows", "wb").write(rows.encode())
open(f"{sys.argv[1]}/expected", "wb").write(rows.replace("\n", "").encode() + b"\r\n")
EOF2
own_clipboard "$work/rows"
start_nobr
click paste
copy_when_done "$(stat -c %s "$work/expected")"
cmp "$work/copied" "$work/expected" || fail "the copy differs before the program quits"

# The manager starts once the copy is there, so that the text reaches it
# only as the program quits.
xfsettingsd --disable-wm-check >/dev/null 2>&1 &
clipboard_owners+=($!)
for _ in $(seq 100); do manager_running && break; sleep 0.1; done
manager_running || fail "the clipboard manager did not start"
sleep 1

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not quit"
clipboard_to "$work/kept"
cmp "$work/kept" "$work/expected" || fail "the clipboard manager did not keep the text"
echo "ok"
