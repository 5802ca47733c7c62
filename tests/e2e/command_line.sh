#!/usr/bin/env bash
# The command line as a user types it. --help, -h and --version answer on
# standard output and a wrong option is refused with status 2, all without a
# display: with none to connect to, nobr would abort if it tried to open its
# window. The usage reads in the locale's language and charset. Then, in the
# X server: a file named after "--" loads even if it looks like an option,
# and Qt's own options reach Qt while the file beside them loads.
source "$(dirname "$0")/lib.sh"
with_locale=$(realpath "$(dirname "$0")/../l10n/with-locale")
nobr=$(realpath "$nobr")

# Runs nobr with no display at all; its output goes to $work/out and
# $work/err, its status to $status.
without_display() {  # locale, arguments...
  local locale=$1
  shift
  status=0
  if [ "$locale" = C.UTF-8 ]; then
    env -u LANGUAGE -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL=C.UTF-8 \
      "$nobr" "$@" > "$work/out" 2> "$work/err" || status=$?
  else
    "$with_locale" "$locale" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
      "$nobr" "$@" > "$work/out" 2> "$work/err" || status=$?
  fi
}

# What nobr answers, one case a line: the locale, the arguments, the exit
# status, then the first line it prints on standard output ("-" for none)
# and a piece of what it prints on standard error ("-" for none).
usage_en='Usage: nobr [options] [file]'
usage_tw='用法：nobr [選項] [檔案]'
while IFS='|' read -r locale arguments want_status want_out want_err; do
  # shellcheck disable=SC2086  # the arguments are words of their own
  without_display "$locale" $arguments
  case_name="nobr $arguments under $locale"
  [ "$status" -eq "$want_status" ] || { cat "$work/err"; fail "$case_name: status $status, not $want_status"; }
  if [ "$want_out" = - ]; then
    [ ! -s "$work/out" ] || fail "$case_name printed on standard output: $(cat "$work/out")"
  else
    [ "$(head -n 1 "$work/out")" = "$want_out" ] || fail "$case_name printed: $(cat "$work/out")"
  fi
  if [ "$want_err" = - ]; then
    [ ! -s "$work/err" ] || fail "$case_name printed on standard error: $(cat "$work/err")"
  else
    grep -qF -- "$want_err" "$work/err" || fail "$case_name complained: $(cat "$work/err")"
    [ "$(wc -l < "$work/err")" -le 2 ] || fail "$case_name: not a short error: $(cat "$work/err")"
  fi
done <<EOF
C.UTF-8|--help|0|$usage_en|-
C.UTF-8|-h|0|$usage_en|-
C.UTF-8|--version|0|nobr 1.0.0|-
C.UTF-8|-style fusion --version|0|nobr 1.0.0|-
C.UTF-8|page.htm -platform xcb --help|0|$usage_en|-
zh_TW.UTF-8|--help|0|$usage_tw|-
zh_TW.UTF-8|--version|0|nobr 1.0.0|-
zh_CN.UTF-8|--help|0|$usage_en|-
C.UTF-8|--frobnicate|2|-|'--frobnicate'
C.UTF-8|-x page.htm|2|-|'-x'
C.UTF-8|--frobnicate=yes|2|-|'--frobnicate'
C.UTF-8|-style|2|-|nobr --help
zh_TW.UTF-8|--frobnicate|2|-|「--frobnicate」
EOF

# The usage says the whole of what there is, and --version nothing else.
without_display C.UTF-8 --help
for option in -h --help --version --; do
  grep -qE -- " ${option}[ ,]" "$work/out" || fail "the usage does not list $option: $(cat "$work/out")"
done
without_display C.UTF-8 --version
[ "$(cat "$work/out")" = "nobr 1.0.0" ] || fail "--version printed: $(cat "$work/out")"

# An answer that cannot be written is a failure, not a success.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$nobr" --version > /dev/full 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "--version into a full disk: status $status, not 1"

# In a Big5 locale the Chinese usage is written in Big5.
without_display zh_TW.UTF-8 --help
iconv -f UTF-8 -t BIG5 "$work/out" > "$work/expected"
without_display zh_TW.BIG5 --help
cmp -s "$work/out" "$work/expected" || { od -c "$work/out" | head; fail "the usage under zh_TW.BIG5 is not Big5"; }

# A file whose name looks like an option loads when it comes after "--".
printf '<p>\r\n--version</p>\n' > "$work/--version"
cd "$work" || fail "no folder for the test"
start_nobr -- --version
click save
answer_file_dialog ""
expect_bytes "$work/--version" '<p>--version</p>\r\n' "nobr -- --version did not load the file named --version"
still_running
kill "$pid"
wait "$pid" 2>/dev/null || true

# Qt's own options with their values, before and after the file: the window
# opens on the display named by -display (nobr has no other), with the
# title -qwindowtitle gives it, and the file loads, not the display's name.
printf '<table>\n<tr><td>x</td></tr>\n</table>\n' > "$work/page.htm"
display=$DISPLAY
nobr_itself=$nobr
nobr="env"
start_nobr -u DISPLAY "$nobr_itself" -display "$display" page.htm -style=fusion -qwindowtitle 'nobr Quorvane'
nobr=$nobr_itself
[ "$(xdotool getwindowname "$window")" = 'nobr Quorvane' ] ||
  fail "-qwindowtitle did not reach Qt: the window is $(xdotool getwindowname "$window")"
click save
answer_file_dialog ""
expect_bytes "$work/page.htm" '<table><tr><td>x</td></tr></table>\r\n' "the file beside Qt's options did not load"
still_running
echo "ok"
