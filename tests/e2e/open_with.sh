#!/usr/bin/env bash
# "Open With" from a file manager runs `nobr FILE`: the window shows the
# file joined, as if loaded with the load button, and offers it for saving;
# a file that cannot be loaded gives the usual failure box and the window
# goes on.
source "$(dirname "$0")/lib.sh"

printf '<table>\r\n<tr><td>\xa4\xa4\xa4\xe5</td>\n<td>x</td></tr>\r</table>\n' > "$work/page.htm"
cp "$work/page.htm" "$work/other.htm"
start_nobr "$work/page.htm" "$work/other.htm"
click save
answer_file_dialog ""
expect_bytes "$work/page.htm" '<table><tr><td>\xa4\xa4\xa4\xe5</td><td>x</td></tr></table>\r\n' \
  "the named file was not loaded, joined and offered for saving"
expect_bytes "$work/other.htm" '<table>\r\n<tr><td>\xa4\xa4\xa4\xe5</td>\n<td>x</td></tr>\r</table>\n' \
  "an argument after the first was not ignored"
still_running
kill "$pid"
wait "$pid" 2>/dev/null || true

# A name is the bytes given, whatever they read as: 中文.html in Big5 from an
# old archive loads, and is saved back under the same bytes.
big5_name=$'\xa4\xa4\xa4\xe5.html'
printf '<p>\r\nx</p>\r\n' > "$work/$big5_name"
start_nobr "$work/$big5_name"
click save
answer_file_dialog ""
expect_bytes "$work/$big5_name" '<p>x</p>\r\n' "a file named in Big5 was not loaded and saved back under its name"
[ "$(ls "$work" | grep -c 'html$')" -eq 1 ] || fail "the save wrote another name: $(ls "$work")"
still_running
kill "$pid"
wait "$pid" 2>/dev/null || true

# A file that cannot be loaded: the failure box stands over the window.
pushd "$work" >/dev/null
start_nobr missing.htm
popd >/dev/null
box=$(xdotool search --sync --onlyvisible --name '^nobr$' | head -n 1)
[ -n "$box" ] || fail "no message box"
owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ "$((owner))" -eq "$window" ] || fail "the message box does not stand over the window"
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
