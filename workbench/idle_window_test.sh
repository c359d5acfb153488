#!/usr/bin/env bash
# The idle workbench window sleeps: with no option and nothing under way, once the first frame
# shows, the process's CPU time (user and system, from /proc/<pid>/stat) grows by less than 50 ms
# over 2 s. Run under the tests' X display (scripts/xvfb).
# Usage: idle_window_test.sh PATH-TO-halvermoss-workbench
set -uo pipefail
wb="$(readlink -f "$1")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

# Fields 14 and 15 of the stat line (after the parenthesised name) in milliseconds.
cpu_ms() {
  local stat rest
  stat="$(cat "/proc/$pid/stat")"
  rest="${stat##*) }"
  # shellcheck disable=SC2086
  set -- $rest
  echo $(((${12} + ${13}) * 1000 / $(getconf CLK_TCK)))
}

start
check "window opens" 0 $?
wait_first_frame
check "first frame" e7eaef "$(pixel 3,2)"
# The start-up probe of the local worker and the account read ask for passes until they end;
# a second lets them end on a loaded machine.
sleep 1
before="$(cpu_ms)"
sleep 2
after="$(cpu_ms)"
used=$((after - before))
check "CPU time over 2 s below 50 ms (was $used ms)" yes "$([ "$used" -lt 50 ] && echo yes)"
stop
check "closes with 0" 0 "$code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
