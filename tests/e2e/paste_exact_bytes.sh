#!/usr/bin/env bash
# Texts another program puts on the real X clipboard arrive byte for byte:
# "貼上" then "複製" gives the text joined, ended by one CR LF. Bytes that are
# no UTF-8 (Big5 from an old program) arrive as U+FFFD, one for each, as Qt
# reads them; texts larger than one X request come in pieces (INCR); text
# offered only as Latin-1 STRING is read as Latin-1.
source "$(dirname "$0")/lib.sh"
start_nobr

paste_and_compare() {  # file on the clipboard, file expected after copy, what it is
  click paste
  copy_when_done "$(stat -c %s "$2")"
  cmp "$work/copied" "$2" || { od -c "$work/copied" | head; fail "$3"; }
}

# Line breaks of every kind, Chinese, and a character beyond the BMP.
set_clipboard '<tr>\r\n<td>\xe4\xb8\xad\xe6\x96\x87</td>\r<td>\xf0\x9f\x98\x80</td>\n\n</tr>\r\n\r'
printf '%b' '<tr><td>\xe4\xb8\xad\xe6\x96\x87</td><td>\xf0\x9f\x98\x80</td></tr>\r\n' > "$work/expected"
paste_and_compare "$work/clipboard-in" "$work/expected" "mixed line breaks"

# Big5 "中文" and a lone UTF-8 lead byte before ASCII: each byte that is no
# UTF-8 becomes U+FFFD.
set_clipboard '<td>\xa4\xa4\xa4\xe5</td>\n<td>\xe4<b>\x80</b></td>\r\n'
fffd='\xef\xbf\xbd'
printf '%b' "<td>$fffd$fffd$fffd$fffd</td><td>$fffd<b>$fffd</b></td>\r\n" > "$work/expected"
paste_and_compare "$work/clipboard-in" "$work/expected" "bytes that are no UTF-8"

# Offered only as STRING (Latin-1): é is read as U+00E9.
printf '%b' 'caf\xe9\n!' > "$work/latin1"
xclip -quiet -selection clipboard -t STRING -i < "$work/latin1" >/dev/null 2>&1 &
clipboard_owners+=($!)
sleep 0.5
printf '%b' 'caf\xc3\xa9!\r\n' > "$work/expected"
paste_and_compare "$work/latin1" "$work/expected" "text offered only as STRING"

# 3 MiB of rows, more than one X request holds, with LF, CR LF and lone CR
# breaks and Chinese cut across the pieces wherever they fall; once well
# formed, once with Big5 bytes in every row.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
breaks = ("\n", "\r\n", "\r")
rows = [(f"<tr><td>{i}</td><td>中文 text</td></tr>" + breaks[i % 3]).encode() for i in range(90000)]
good = b"".join(rows)
odd = b"".join(row + b"\xa4\xa4" for row in rows)
for name, data in (("good", good), ("odd", odd)):
    open(f"{work}/{name}", "wb").write(data)
    joined = data.replace(b"\r", b"").replace(b"\n", b"").replace(b"\xa4", "\ufffd".encode())
    open(f"{work}/{name}-expected", "wb").write(joined + b"\r\n")
EOF
[ "$(stat -c %s "$work/good")" -gt $((3 << 20)) ] || fail "the large text is smaller than meant"
own_clipboard "$work/good"
paste_and_compare "$work/good" "$work/good-expected" "a large text in pieces"
own_clipboard "$work/odd"
paste_and_compare "$work/odd" "$work/odd-expected" "a large text in pieces with bytes that are no UTF-8"
still_running
echo "ok"
