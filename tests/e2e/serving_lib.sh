# Steps shared by the tests of the program's own clipboard owner: texts
# made with what each target must give, put into the text box and copied,
# read back target by target with the tests' own reader ($reader).
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
# The most the program held while a command ran, sampled every 5 ms.
peak_rss_while() {  # command...
  local peak=0 now
  "$@" &
  local running=$!
  while kill -0 "$running" 2>/dev/null; do
    now=$(rss_kib)
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.005
  done
  wait "$running" || fail "$* failed"
  echo "$peak"
}

# The source text has LF line breaks; the text box holds CR LF, so the
# clipboard holds `expected` only once the program has copied it.
make_texts() {  # name, python expression for the source text
  PYTHONUTF8=1 python3 - "$work" "$1" "$2" <<'EOF'
import sys
work, name, expression = sys.argv[1:]
text = eval(expression)
open(f"{work}/{name}", "wb").write(text.encode())
crlf = text.replace("\n", "\r\n")
open(f"{work}/{name}.utf8", "wb").write(crlf.encode())
# Qt's Latin-1: a '?' for each UTF-16 unit above U+00FF.
latin1 = "".join(c if ord(c) < 0x100 else "?" * (2 if ord(c) > 0xFFFF else 1) for c in crlf)
open(f"{work}/{name}.latin1", "wb").write(latin1.encode("latin-1"))
EOF
}

# Its text put into the text box with Ctrl+V (its lines kept), then copied
# with Ctrl+C, until the clipboard gives the copy.
copy_from_box() {  # name
  own_clipboard "$work/$1"
  xdotool mousemove --window "$window" 250 150 click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a ctrl+v
  for _ in $(seq 60); do
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.5
    "$reader" UTF8_STRING > "$work/read" 2>/dev/null && cmp -s "$work/read" "$work/$1.utf8" && return 0
  done
  fail "the copy of $1 never reached the clipboard"
}

expect_target() {  # name, target, file expected
  "$reader" "$2" > "$work/read" || fail "$2 of $1 could not be read"
  cmp "$work/read" "$3" || { od -c "$work/read" | head -5; fail "$2 of $1 differs"; }
}

expect_every_target() {  # name
  local target
  for target in UTF8_STRING 'text/plain;charset=utf-8' text/plain TEXT; do
    expect_target "$1" "$target" "$work/$1.utf8"
  done
  expect_target "$1" STRING "$work/$1.latin1"
}

