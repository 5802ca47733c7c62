#!/usr/bin/env bash
# Text with LF line breaks a fifth over the capacity the README states, on the
# real clipboard, under a real limit (the address space, set with prlimit on
# the running program): the failure box says it does not fit before the text
# has arrived in full, the program goes on, and the text it held copies out
# byte for byte.
# Runs inside its own D-Bus session (dbus-run-session), where the box's text
# is read over the accessibility bus.
source "$(dirname "$0")/lib.sh"
skip() { echo "SKIP: $*"; exit 77; }
command -v prlimit >/dev/null || skip "prlimit is not installed (util-linux)"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run inside dbus-run-session"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_nobr
set_clipboard '<p>hello</p>\r\n<b>kept</b>\r\n'
click paste

# A paste holds 2.25 copies of its text at its peak, beside 64 MiB kept
# aside (README): under this limit it takes up to 100 MiB.
capacity_mib=100
vm_kib=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
limit=$(( vm_kib * 1024 + (64 + capacity_mib * 9 / 4) * 1024 * 1024 ))
prlimit --pid "$pid" --as="$limit" 2>/dev/null || skip "prlimit cannot limit the program's address space here"

# Short lines of HTML, each ended by LF alone, as text on Linux is.
size=$(( capacity_mib * 6 / 5 * 1024 * 1024 ))
{ yes '<tr><td>1</td><td>2</td></tr>' || true; } | head -c "$size" > "$work/large"
own_clipboard "$work/large"
click paste
read_message_box 60 "the paste"
grep -q -x 'Text exceeds memo capacity\.' "$work/message" ||
  { head -c 300 "$work/message"; fail "the box does not say the text does not fit"; }
close_message_box

click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<p>hello</p><b>kept</b>\r\n' "the text from before the refused paste"
echo "ok"
