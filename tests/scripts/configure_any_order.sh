#!/usr/bin/env bash
# The README's two commands share one build folder: configuring it as
# `scripts/run` does and then as `scripts/test` does must still build every
# test, and configuring it for running again must leave no stale test list
# behind for a later ctest. Configure steps only, in a scratch folder.
set -euo pipefail
source=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
listed() { ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p'; }

"$source/scripts/configure" run "$dir" >/dev/null
[ "$(listed)" = 0 ] || fail "a folder configured for running lists tests"

"$source/scripts/configure" test "$dir" >/dev/null
after_test=$(listed)
[ "$after_test" -gt 0 ] || fail "configured for testing after running, the folder lists no tests"
case $(ctest --test-dir "$dir" -N) in *e2e.paste_join_copy*) ;; *) fail "the end-to-end tests are missing" ;; esac
grep -q '^NOBR_BENCH:BOOL=ON$' "$dir/CMakeCache.txt" || fail "the benchmarks are off after configuring for testing"

"$source/scripts/configure" run "$dir" >/dev/null
[ "$(listed)" = 0 ] || fail "configured for running again, the folder still lists the old tests"
"$source/scripts/configure" test "$dir" >/dev/null
[ "$(listed)" = "$after_test" ] || fail "configured for testing a second time, the folder lists $(listed) tests, not $after_test"
echo "run → test → run → test: $after_test tests listed each time they should be, none otherwise"
