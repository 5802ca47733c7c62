#!/usr/bin/env bash
# Text dropped onto the box from another program (a drag source of the
# test's own, over XDND), in the locale the test runs in (UTF-8, Big5): it
# arrives byte for byte, a large text in pieces too. A source that goes
# away half-way says "Cannot read the dropped text". Under a real limit (the
# address space, set with prlimit on the running program), a text three
# times the capacity the README states says "Text exceeds memo capacity"
# before it arrives, the program goes on, and its text copies out byte for
# byte.
# Runs inside its own D-Bus session (dbus-run-session), where the message
# box's text is read over the accessibility bus.
source "$(dirname "$0")/lib.sh"
drag_source=$2
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Started in the test's locale, not lib.sh's C.UTF-8.
"$nobr" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name 'Quorvane' | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.3
set_clipboard '<p>MARKER</p>\r\n'
click paste
printf '<p>MARKER</p>\r\n' > "$work/box"

# Drags FILE as UTF8_STRING onto the start of the box's text and drops it;
# the source's options first. Returns once the source is done.
drop_file() {  # file, source options
  local file=$1 tries
  shift
  "$drag_source" --window "$window" --at 20 20 "$@" UTF8_STRING "$file" > "$work/source.out" 2>&1 &
  clipboard_owners+=($!)
  for tries in $(seq 600); do
    kill -0 "${clipboard_owners[-1]}" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the drop never ended: $(cat "$work/source.out")"
}

# The dropped text went in before the box's text, as it was.
expect_dropped() {  # file, what was dropped
  grep -qx 'finished accepted' "$work/source.out" || fail "$2: the drop was not taken: $(cat "$work/source.out")"
  cat "$1" "$work/box" > "$work/box.new"
  mv "$work/box.new" "$work/box"
  copy_when_done "$(stat -c %s "$work/box")"
  cmp "$work/copied" "$work/box" || fail "$2: the box's text is not what was dropped"
}

# The message box says `message`; closed, the box holds its text as it was.
expect_message() {  # message, what was done
  read_message_box 60 "$2"
  grep -qxF "$1" "$work/message" || { head -c 300 "$work/message"; fail "$2: the box does not say \"$1\""; }
  close_message_box
  click copy
  clipboard_to "$work/copied"
  cmp "$work/copied" "$work/box" || fail "$2: the text from before is not as it was"
}

# Characters Big5 holds, with CR LF breaks as the box keeps them; the
# large one in pieces, an odd byte first so that the pieces' edges fall
# inside characters.
LC_ALL=C.UTF-8 /usr/bin/python3 -c 'import sys; open(sys.argv[1], "wb").write("<td>姓名</td>\r\n<td>電話號碼 中文</td>\r\n".encode())' \
  "$work/short"
LC_ALL=C.UTF-8 /usr/bin/python3 -c 'import sys; open(sys.argv[1], "wb").write(("x" + "".join(
  f"<tr><td>{i}</td><td>姓名 電話號碼 中文</td></tr>\r\n" for i in range(90000))).encode())' "$work/large"
[ "$(stat -c %s "$work/large")" -gt $((3 << 20)) ] || fail "the large text is smaller than meant"

drop_file "$work/short"
expect_dropped "$work/short" "a short text"
drop_file "$work/large"
expect_dropped "$work/large" "a large text in pieces"
grep -q '^pieces 2$' "$work/source.out" || fail "the large text did not come in pieces"

drop_file "$work/large" --quit-after 3
expect_message 'Cannot read the dropped text.' "a source gone half-way"

# A drop holds 2.25 copies of its text at its peak, beside 64 MiB kept
# aside (README): under this limit it takes up to 100 MiB beside the text
# the box holds. Read in full before its size is looked at, a text of 300
# MiB could not be held at all.
if command -v prlimit >/dev/null; then
  capacity_mib=100
  vm_kib=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
  limit=$(( vm_kib * 1024 + (64 + capacity_mib * 9 / 4) * 1024 * 1024 ))
  if prlimit --pid "$pid" --as="$limit" 2>/dev/null; then
    { yes '<tr><td>1</td><td>2</td></tr>' || true; } | head -c $(( capacity_mib * 3 << 20 )) > "$work/huge"
    drop_file "$work/huge"
    expect_message 'Text exceeds memo capacity.' "a text three times the capacity"
    grep -q '^pieces' "$work/source.out" && fail "pieces were sent of a text refused"
  else
    echo "prlimit cannot limit the program's address space here: the limit is not tried"
  fi
else
  echo "prlimit is not installed (util-linux): the limit is not tried"
fi
echo "ok"
