#!/usr/bin/env bash
# A table copied in a spreadsheet or a browser: tab-separated plain text and
# its HTML on the clipboard together. The HTML entry of the text box's menu
# takes the copied HTML, joined; "貼上" still takes the plain text.
source "$(dirname "$0")/lib.sh"
offer=$2
fixtures="$(dirname "$0")/../fixtures/clipboard_html"
start_nobr

# One program owns both targets, as the spreadsheet would; it is ready once
# the clipboard reads back its HTML.
offer_table() {  # fixture name
  "$offer" text/html "$fixtures/$1.html" text/plain "$fixtures/$1.txt" >/dev/null 2>&1 &
  clipboard_owners+=($!)
  local tries
  for tries in $(seq 50); do
    xclip -selection clipboard -t text/html -o 2>/dev/null | cmp -s - "$fixtures/$1.html" && return 0
    sleep 0.1
  done
  fail "the clipboard did not take $1"
}

# Right-click in the text box, then the entry's access key.
choose_html_entry() {
  xdotool mousemove --window "$window" 200 150 click 3
  sleep 0.5
  xdotool key --clearmodifiers h
  sleep 0.5
}

plain_joined='\xe5\x93\x81\xe5\x90\x8d\t\xe6\x95\xb8\xe9\x87\x8f\xe8\x98\x8b\xe6\x9e\x9c\t3\r\n'

offer_table libreoffice_calc
choose_html_entry
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<table cellspacing="0" border="0">\t<colgroup span="2" width="85"></colgroup>\t<tr>\t\t<td height="17" align="left">\xe5\x93\x81\xe5\x90\x8d</td>\t\t<td align="left">\xe6\x95\xb8\xe9\x87\x8f</td>\t</tr>\t<tr>\t\t<td height="17" align="left">\xe8\x98\x8b\xe6\x9e\x9c</td>\t\t<td align="right" sdval="3" sdnum="1028;">3</td>\t</tr></table><!-- ************************************************************************** -->\r\n' \
  "HTML entry on Calc's table, then copy"

# "複製" took the clipboard over: the same table again, then "貼上".
offer_table libreoffice_calc
click paste
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" "$plain_joined" "paste on Calc's table, then copy"

# Chromium's HTML, after its own <meta> and ended by a NUL.
offer_table chromium
choose_html_entry
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<table style="color: rgb(0, 0, 0); font-family: &quot;Noto Sans CJK TC&quot;;"><tbody><tr><td>\xe5\x93\x81\xe5\x90\x8d</td><td>\xe6\x95\xb8\xe9\x87\x8f</td></tr><tr><td>\xe8\x98\x8b\xe6\x9e\x9c</td><td>3</td></tr></tbody></table>\r\n' \
  "HTML entry on Chromium's table, then copy"

offer_table chromium
click paste
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" "$plain_joined" "paste on Chromium's table, then copy"
still_running
echo "ok"
