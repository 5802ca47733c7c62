#!/usr/bin/env bash
# The main road: an HTML table on the clipboard, "貼上", then "複製": the
# clipboard holds the table on one line, ended by one CR LF.
source "$(dirname "$0")/lib.sh"
start_nobr

set_clipboard '<table>\r\n  <tr><td>1</td></tr>\r\n</table>\r\n'
click paste
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<table>  <tr><td>1</td></tr></table>\r\n' "paste then copy"

# Text from Linux programs breaks lines with LF alone; it is joined the same.
set_clipboard '<tr>\n<td>\xe4\xb8\xad</td>\n</tr>\n'
click paste
click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<tr><td>\xe4\xb8\xad</td></tr>\r\n' "paste of LF text then copy"
still_running
echo "ok"
