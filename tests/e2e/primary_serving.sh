#!/usr/bin/env bash
# What is selected in the text box is served as the primary selection by the
# program itself: every target byte for byte, the box's own bytes decoded a
# window at a time in the test's locale (UTF-8, or Big5 under with-locale),
# a large selection without holding more than a window of converted text.
# Once the text changes the offer is empty; another program may take the
# primary selection, which a middle click then pastes, and a new selection
# takes it back; the box's own selection pastes with a middle click too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/serving_lib.sh"
reader=$2
# The reader of the tests' own, asking for PRIMARY.
primary() { "$reader" --selection PRIMARY "$@"; }

# Started in the test's locale, which is C.UTF-8 unless with-locale set one.
LC_ALL=${LC_ALL:-C.UTF-8} "$nobr" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name 'Quorvane' | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.3

# Characters every locale of the test holds (ASCII and Big5's Chinese).
put_in_box() {  # name
  own_clipboard "$work/$1"
  xdotool mousemove --window "$window" 250 150 click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a ctrl+v
  sleep 0.5
}
# Selects everything with Ctrl+A until the primary selection gives it.
select_all_until_served() {  # name
  for _ in $(seq 60); do
    xdotool key --clearmodifiers ctrl+a
    sleep 0.5
    primary UTF8_STRING > "$work/read" 2>/dev/null && cmp -s "$work/read" "$work/$1.utf8" && return 0
  done
  fail "the selection of $1 never became the primary selection"
}
expect_primary() {  # name, target, file expected
  primary "$2" > "$work/read" || fail "$2 of the primary selection $1 could not be read"
  cmp "$work/read" "$3" || { od -c "$work/read" | head -5; fail "$2 of the primary selection $1 differs"; }
}
expect_every_primary_target() {  # name
  local target
  for target in UTF8_STRING 'text/plain;charset=utf-8' text/plain TEXT; do
    expect_primary "$1" "$target" "$work/$1.utf8"
  done
  expect_primary "$1" STRING "$work/$1.latin1"
}

make_texts short '"姓名 name\n電話號碼 中文\n"'
put_in_box short
select_all_until_served short
expect_every_primary_target short
listed=$(primary TARGETS 2>/dev/null | od -An -tu4 | wc -w)
[ "$listed" -ge 8 ] || fail "the primary selection lists $listed targets"

# A selection made with the keyboard is offered as it is: the first line.
xdotool key --clearmodifiers ctrl+Home shift+End
sleep 0.5
printf '姓名 name' > "$work/first-line"
expect_primary "first line" UTF8_STRING "$work/first-line"

# A middle click pastes the box's own selection where it is clicked: after
# the text's end, here below the last line.
xdotool mousemove --window "$window" 250 200 click 2
sleep 0.5
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
make_texts pasted '"姓名 name\n電話號碼 中文\n姓名 name"'
"$reader" UTF8_STRING > "$work/read" && cmp -s "$work/read" "$work/pasted.utf8" ||
  { od -c "$work/read" | head -5; fail "a middle click did not paste the box's own selection"; }

# Once the text changes the offer is empty, as Qt's was.
xdotool key --clearmodifiers ctrl+Home shift+End
sleep 0.3
xdotool type x
sleep 0.5
primary UTF8_STRING > "$work/read" || fail "the emptied primary selection could not be read"
[ ! -s "$work/read" ] || fail "the primary selection still gives text after an edit: $(head -c 40 "$work/read")"

# Another program takes it: read from there, and pasted by a middle click.
put_in_box short
printf 'other' | xclip -quiet -selection primary -i >/dev/null 2>&1 &
clipboard_owners+=($!)
for _ in $(seq 50); do [ "$(primary UTF8_STRING 2>/dev/null)" = other ] && break; sleep 0.1; done
[ "$(primary UTF8_STRING)" = other ] || fail "the primary selection did not go to the other program"
xdotool mousemove --window "$window" 250 200 click 2
sleep 0.5
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
make_texts other '"姓名 name\n電話號碼 中文\nother"'
"$reader" UTF8_STRING > "$work/read" && cmp -s "$work/read" "$work/other.utf8" ||
  { od -c "$work/read" | head -5; fail "a middle click did not paste the other program's primary selection"; }
# A new selection takes it back.
select_all_until_served other

# Several windows, more than the largest request: in pieces, to readers of
# UTF-8 and Latin-1 at once, the program's memory grown by no more than a
# window; Qt converted the whole selection for each reader.
make_texts large '"x" + "".join(f"<tr><td>{i}</td><td>姓名 電話號碼 中文</td></tr>\n" for i in range(400000))'
[ "$(stat -c %s "$work/large.utf8")" -gt $((16 << 20)) ] || fail "the large text is smaller than meant"
put_in_box large
select_all_until_served large
both_read() {
  primary UTF8_STRING > "$work/read-utf8" 2> "$work/how-utf8" &
  local first=$!
  primary STRING > "$work/read-latin1" 2> "$work/how-latin1" || return 1
  wait "$first"
}
before=$(rss_kib)
peak=$(peak_rss_while both_read)
cmp "$work/read-utf8" "$work/large.utf8" || fail "UTF8_STRING of the large selection differs"
cmp "$work/read-latin1" "$work/large.latin1" || fail "STRING of the large selection differs"
grep -q incr "$work/how-utf8" && grep -q incr "$work/how-latin1" || fail "the large selection did not come in pieces"
echo "two readers of a $(stat -c %s "$work/large.utf8")-byte primary selection: RSS $before KiB before, $peak KiB at most"
[ $((peak - before)) -lt $((16 << 10)) ] || fail "serving two readers took $((peak - before)) KiB"
still_running
echo "ok"
