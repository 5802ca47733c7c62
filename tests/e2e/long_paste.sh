#!/usr/bin/env bash
# 64 MiB of HTML table rows through the real clipboard: "貼上" joins them into
# one line, and that line stays a text box like any other: both of its ends
# are edited with real keys (Ctrl+Home, Ctrl+End, Left, Home, End, typing),
# and "複製" gives exactly the joined bytes with those edits.
source "$(dirname "$0")/lib.sh"

row=$'<tr><td>cell</td><td>\u4e2d\u6587 text</td><td>more text here</td></tr>\r\n'
row_bytes=$(printf '%s' "$row" | wc -c)
rows=$(((64 << 20) / row_bytes))
awk -v rows="$rows" -v row="$row" 'BEGIN { for (i = 0; i < rows; i++) printf "%s", row }' > "$work/rows"
{ printf 'ba1'; tr -d '\r\n' < "$work/rows"; printf 'z9y\r\n'; } > "$work/expected"

own_clipboard "$work/rows"

start_nobr
click paste
copy_when_done $(($(stat -c %s "$work/expected") - 6))

# Into the text box, then the keys of someone mending both ends of the line.
xdotool mousemove --window "$window" 250 150 click 1
sleep 0.3
xdotool key --delay 100 ctrl+Home a 1 ctrl+End Left z 9 Home b End y
sleep 0.5
copy_when_done "$(stat -c %s "$work/expected")"
cmp "$work/copied" "$work/expected" || fail "the edited line differs from what was typed"
still_running
echo "ok"
