#!/usr/bin/env bash
# A paste too large for the memory the program may take, under a real limit
# (the address space, set with prlimit on the running program): the failure
# box says so, the program goes on, and the text it held copies out byte
# for byte.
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

# The limit leaves room for the clipboard's text to arrive twice over, not
# for the paste's peak (2.25x the text and the margin of 64 MiB: 280 MiB).
size_mib=96
vm_kib=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
limit=$(( vm_kib * 1024 + 240 * 1024 * 1024 ))
prlimit --pid "$pid" --as="$limit" 2>/dev/null || skip "prlimit cannot limit the program's address space here"

head -c $(( size_mib * 1024 * 1024 )) /dev/zero | tr '\0' 'x' > "$work/large"
own_clipboard "$work/large"
click paste
read_message_box 60 "the paste"
grep -q -x -e 'Text exceeds memo capacity\.' -e 'Out of memory\.' "$work/message" ||
  { head -c 300 "$work/message"; fail "the box does not say the text does not fit"; }
close_message_box

click copy
clipboard_to "$work/copied"
expect_bytes "$work/copied" '<p>hello</p><b>kept</b>\r\n' "the text from before the failed paste"
echo "ok: $(grep -o -e 'Text exceeds memo capacity\.' -e 'Out of memory\.' "$work/message")"
