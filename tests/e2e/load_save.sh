#!/usr/bin/env bash
# Load a file through the real dialog, then save at once to the name it
# offers: the file holds its joined text, every other byte as it was.
source "$(dirname "$0")/lib.sh"
start_nobr

# Big5 bytes on a UTF-8 system, and a no-break space, must come back as they were.
printf '<table>\n<tr><td>\xa4\xa4\xa4\xe5</td>\n<td>\xc2\xa0</td></tr>\n</table>\n' > "$work/page.htm"
click load
answer_file_dialog "$work/page.htm"
click save
answer_file_dialog ""
expect_bytes "$work/page.htm" '<table><tr><td>\xa4\xa4\xa4\xe5</td><td>\xc2\xa0</td></tr></table>\r\n' "load then save"
still_running
echo "ok"
