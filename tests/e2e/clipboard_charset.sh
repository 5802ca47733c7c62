#!/usr/bin/env bash
# In a locale whose charset is not UTF-8 (Big5, GB18030; the test runs under
# with-locale), the text box holds the locale's bytes and the clipboard it
# serves gives them decoded a window at a time: UTF-8 byte for byte, STRING
# as Latin-1, for a short text and for one of several windows, whose
# characters of two bytes fall across their edges.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/serving_lib.sh"
reader=$2

# Started in the test's locale, not lib.sh's C.UTF-8.
"$nobr" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name 'Quorvane' | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.3

make_texts short '"姓名\n電話號碼 中文\n"'
copy_from_box short
expect_every_target short

# An odd byte first, so that the windows' edges fall inside characters.
make_texts large '"x" + "".join(f"<tr><td>{i}</td><td>姓名 電話號碼 中文</td></tr>\n" for i in range(90000))'
[ "$(stat -c %s "$work/large.utf8")" -gt $((3 << 20)) ] || fail "the large text is smaller than meant"
copy_from_box large
expect_every_target large
still_running
echo "ok"
