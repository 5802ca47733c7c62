#!/usr/bin/env bash
# A file of 240 MiB loads in a memory cgroup of 1 GiB, whether it is in the
# page cache or not (the capacity rule allows about 270 MiB there: its peak
# of 3.25 copies and 64 MiB to spare, beside what nobr holds empty): the
# cache its read charges to the group, which stays charged there for the
# next load, is room the kernel gives back before it kills, not memory in
# use. Then it saves, joined, byte for byte. Needs a cgroup v1 memory hierarchy the test
# may make a group in; skips (77) where there is none.
source "$(dirname "$0")/lib.sh"
skip() { echo "SKIP: $*"; exit 77; }

hierarchy=/sys/fs/cgroup/memory
own=$(awk -F: '$2 == "memory" { print $3 }' /proc/self/cgroup)
[ -n "$own" ] && [ -d "$hierarchy$own" ] || skip "no cgroup v1 memory hierarchy"
group="$hierarchy${own%/}/nobr-test-$$"
mkdir "$group" 2>/dev/null || skip "this user may not make a memory cgroup"
remove_group() {
  stop_own_processes
  local tries
  for tries in $(seq 50); do rmdir "$group" 2>/dev/null && return 0; sleep 0.1; done
}
trap remove_group EXIT
echo $(( 1 << 30 )) > "$group/memory.limit_in_bytes" || skip "cannot limit the group's memory"

# nobr starts in the group, so that everything it takes is charged there.
cat > "$work/in-group" <<EOF
#!/bin/sh
echo \$\$ > "$group/cgroup.procs" && exec "$nobr" "\$@"
EOF
chmod +x "$work/in-group"
nobr="$work/in-group"

page="$work/page.htm"
{ yes '<tr><td>中文</td><td>text</td></tr>' || true; } | head -c $(( 240 << 20 )) > "$page"
sync "$page"
{ tr -d '\n' < "$page"; printf '\r\n'; } | sha256sum > "$work/joined.sha256"

for cache in uncached cached; do
  # A clean file's pages leave the cache on request: the read must bring
  # them in, charged to the group.
  [ "$cache" = uncached ] && dd if="$page" iflag=nocache count=0 status=none
  start_nobr "$page"
  [ "$(awk -F: '$2 == "memory" { print $3 }' "/proc/$pid/cgroup")" = "${group#"$hierarchy"}" ] ||
    fail "nobr is not in the test's group"
  click save
  # The save dialog comes once the load is over; the failure box in its
  # place would say the load was refused.
  shown=$(new_window)
  [ -n "$shown" ] || fail "no window came after the $cache load"
  [ "$(xdotool getwindowname "$shown")" != nobr ] || fail "the $cache load was refused"
  answer_file_dialog "$work/saved.htm"
  # The file takes its name only once it is complete.
  for tries in $(seq 600); do [ -e "$work/saved.htm" ] && break; still_running; sleep 0.1; done
  still_running
  sha256sum < "$work/saved.htm" | cmp -s - "$work/joined.sha256" || fail "the $cache file saved is not its text joined"
  peak=$(( $(cat "$group/memory.max_usage_in_bytes") >> 20 ))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  rm -f "$work/saved.htm"
  echo "$cache: loaded and saved, the group's peak $peak MiB of 1024"
  echo 0 > "$group/memory.max_usage_in_bytes"
done
echo "ok"
