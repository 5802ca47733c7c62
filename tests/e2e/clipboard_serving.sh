#!/usr/bin/env bash
# The program serves what it copies on the X clipboard itself: each target
# it lists gives the text byte for byte (UTF-8 as it is, STRING as Latin-1
# with a '?' for each UTF-16 unit Latin-1 cannot hold, as Qt writes it), a
# large text in pieces (INCR) to two readers at once without holding more
# than a window of converted text, a reader that vanishes or stalls half-way
# leaves it serving the others, and another program may take the clipboard
# and give it back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/serving_lib.sh"
reader=$2
start_nobr


# Short: CR LF breaks, Chinese, a character beyond the BMP, Latin-1 letters.
make_texts short '"a\nb 中文\n😀 café ß\n"'
copy_from_box short
expect_every_target short
# The types that say how the bytes are written: TEXT in UTF-8.
for pair in UTF8_STRING:UTF8_STRING TEXT:UTF8_STRING STRING:STRING 'text/plain;charset=utf-8:text/plain;charset=utf-8'; do
  [ "$("$reader" --type "${pair%%:*}" | head -n 1)" = "${pair#*:}" ] || fail "${pair%%:*} is not of type ${pair#*:}"
done
listed=$(xclip -selection clipboard -o -t TARGETS)
for target in TARGETS TIMESTAMP MULTIPLE UTF8_STRING 'text/plain;charset=utf-8' text/plain STRING TEXT; do
  grep -qxF "$target" <<<"$listed" || fail "TARGETS does not list $target: $listed"
done
[ "$("$reader" TIMESTAMP | od -An -tu4 | tr -d ' ')" -gt 0 ] || fail "no time the clipboard was taken"
"$reader" text/html > /dev/null 2>&1 && fail "a target not listed was given"

# Taken at the time of the key or the click the copy came from, not when
# the program gets round to it: the program stopped meanwhile, the time it
# names is earlier than the server's while it was stopped.
copied_while_stopped() {  # command that copies
  set_clipboard 'other'
  kill -STOP "$pid"
  "$@"
  sleep 0.2
  local stopped taken
  stopped=$("$reader" --now)
  kill -CONT "$pid"
  for _ in $(seq 30); do
    "$reader" UTF8_STRING 2>/dev/null | cmp -s - "$work/short.utf8" && break
    sleep 0.1
  done
  expect_target short UTF8_STRING "$work/short.utf8"
  taken=$("$reader" TIMESTAMP | od -An -tu4 | tr -d ' ')
  [ "$taken" -lt "$stopped" ] || fail "$* took the clipboard at $taken, not before $stopped"
}
copied_while_stopped xdotool key --clearmodifiers ctrl+a ctrl+c
copied_while_stopped click copy

# 10 KB of table rows.
make_texts rows '"".join(f"<tr><td>{i}</td><td>電話號碼 café</td></tr>\n" for i in range(250))'
copy_from_box rows
expect_every_target rows

# 40 MiB, more than the largest request: in pieces, to readers of UTF-8 and
# of Latin-1 at once; the program's memory grows by no more than a window.
make_texts large '"".join(f"<tr><td>{i}</td><td>中文 text, café, 😀</td></tr>\n" for i in range(900000))'
[ "$(stat -c %s "$work/large.utf8")" -gt $((40 << 20)) ] || fail "the large text is smaller than meant"
copy_from_box large
# Copied again: the clipboard shares the text's bytes, so that a copy costs
# no copy of them.
before=$(rss_kib)
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 1
echo "a copy of the large text: RSS $before KiB before, $(rss_kib) KiB after"
[ $(($(rss_kib) - before)) -lt $((2 << 10)) ] || fail "the copy took memory in proportion to the text"
both_read() {
  "$reader" UTF8_STRING > "$work/read-utf8" 2> "$work/how-utf8" &
  local first=$!
  "$reader" STRING > "$work/read-latin1" 2> "$work/how-latin1" || return 1
  wait "$first"
}
before=$(rss_kib)
peak=$(peak_rss_while both_read)
cmp "$work/read-utf8" "$work/large.utf8" || fail "UTF8_STRING of the large text differs"
cmp "$work/read-latin1" "$work/large.latin1" || fail "STRING of the large text differs"
grep -q incr "$work/how-utf8" && grep -q incr "$work/how-latin1" || fail "the large text did not come in pieces"
echo "two readers of $(stat -c %s "$work/large.utf8") bytes: RSS $before KiB before, $peak KiB at most"
[ $((peak - before)) -lt $((24 << 10)) ] || fail "serving two readers took $((peak - before)) KiB"

# A reader that vanishes after its first piece, and one that stalls there:
# the others are served all the same, at once, in bounded memory.
"$reader" --vanish-after 1 STRING > /dev/null 2>&1 || true
"$reader" --stall-after 1 STRING > /dev/null 2> "$work/stalled" &
staller=$!
clipboard_owners+=($staller)
for _ in $(seq 50); do grep -q stalled "$work/stalled" && break; sleep 0.1; done
grep -q stalled "$work/stalled" || fail "the stalling reader never got its first piece"
start=$(date +%s%N)
expect_target large TEXT "$work/large.utf8"
took=$((($(date +%s%N) - start) / 1000000))
echo "a full read beside a stalled reader: $took ms"
[ "$took" -lt 4000 ] || fail "a reader waited for the stalled one ($took ms)"
[ $(($(rss_kib) - before)) -lt $((24 << 10)) ] || fail "the vanished and stalled readers held memory"
kill "$staller"

# Another program takes the clipboard, and a copy takes it back.
set_clipboard 'other'
[ "$(xclip -selection clipboard -o)" = other ] || fail "the clipboard did not go to the other program"
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 1
expect_target large UTF8_STRING "$work/large.utf8"
still_running
echo "ok"
