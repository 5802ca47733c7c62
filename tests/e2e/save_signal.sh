#!/usr/bin/env bash
# SIGTERM in the middle of a save of a large text: the program ends as the
# signal asks, the old file is whole, and nothing is left beside it.
#
# The signal must come while the save runs, not before or after: a watcher
# reads the program's open files in /proc until the new text's file has
# taken its first bytes, and sends the signal then. The text (128 MiB) is
# written about a megabyte at a time and then synced to the disk, so the
# save is still far from done when the signal arrives; that it was not done
# shows in the old file, which a finished save would have replaced with the
# text joined.
source "$(dirname "$0")/lib.sh"

folder="$work/pages"
mkdir "$folder"
{ yes '<tr><td>中文</td><td>text</td></tr>' || true; } | head -c $(( 128 << 20 )) > "$folder/page.htm"
sync "$folder/page.htm"
before=$(sha256sum < "$folder/page.htm")

start_nobr "$folder/page.htm"
click save

# Watches the program's descriptors for a file in the folder other than the
# page itself (an unnamed one shows as "#inode (deleted)") whose offset has
# moved, and ends the save with SIGTERM.
python3 - "$pid" "$folder" > "$work/watched" <<'EOF' &
import os, signal, sys, time
pid, folder = int(sys.argv[1]), sys.argv[2]
page = os.path.join(folder, "page.htm")
deadline = time.monotonic() + 90
while time.monotonic() < deadline:
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        sys.exit("nobr ended before its save began")
    for fd in descriptors:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            if not target.startswith(folder + "/") or target == page:
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                offset = int(info.readline().split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if offset > 0:
            os.kill(pid, signal.SIGTERM)
            print(f"SIGTERM with {offset} bytes in {target}")
            sys.exit(0)
    time.sleep(0.0005)
sys.exit("no save seen")
EOF
watcher=$!
answer_file_dialog ""   # the name offered: the page loaded
wait "$watcher" || fail "the watcher saw no save"
cat "$work/watched"

status=0
timeout 30 tail --pid="$pid" -f /dev/null || fail "nobr did not end"
wait "$pid" || status=$?
pid=""
[ "$status" -eq $(( 128 + 15 )) ] || fail "nobr ended with status $status, not by SIGTERM"
[ "$(sha256sum < "$folder/page.htm")" = "$before" ] || fail "the old file changed"
left=$(ls -A "$folder")
[ "$left" = "page.htm" ] || fail "left beside the old file: $(echo "$left" | grep -v -x page.htm | tr '\n' ' ')"
echo "ok"
