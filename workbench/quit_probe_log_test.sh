#!/usr/bin/env bash
# The quit-probe log of the real workbench window under the tests' X display (scripts/xvfb): the
# first line of a run, the title bar, the two teardown lines after SIGTERM, a second run
# appending, and a log path that cannot be created. Usage: quit_probe_log_test.sh
# PATH-TO-halvermoss-workbench
set -uo pipefail
wb="$(readlink -f "$1")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

log="$tmp/q.log"
start --worker /usr/bin/false --smoke-quit "$log"
check "window opens" 0 $?
# The same window, as a user finds it by its name.
named="$(xwininfo -name "Halvermoss workbench" | awk '/Window id:/ {print $4}')"
check "found by its name" yes "$([ -n "$named" ] && echo yes)"
for _ in $(seq 1 50); do
  import -window "$named" "$tmp/shot.png"
  [ "$(pixel 3,2)" == e7eaef ] && break
  sleep 0.1
done
check "title bar (3, 2)" e7eaef "$(pixel 3,2)"
check "first line" "   0.00 s  started" "$(head -n1 "$log")"
stop
check "SIGTERM exit" 0 "$code"
check "no output" "" "$out$err"
# The queued lines of the close request and the confirmed quit may reach the file after the two
# lines written at once, or not at all when the process ends first.
grep ' (written at once)$' "$log" | tail -n2 >"$tmp/last"
check "window exiting line" yes \
  "$(sed -n 1p "$tmp/last" | grep -q "s  window exiting: the window shell's exit hook ran (written at once)$" && echo yes)"
check "app dropped line" yes \
  "$(sed -n 2p "$tmp/last" | grep -q "s  app exiting: the app was dropped (written at once)$" && echo yes)"
cp "$log" "$tmp/first-run"

start --worker /usr/bin/false --smoke-quit "$log"
check "second window opens" 0 $?
for _ in $(seq 1 100); do
  [ "$(grep -c ' s  started$' "$log")" -ge 2 ] && break
  sleep 0.05
done
stop
check "second run exit" 0 "$code"
check "two started lines" 2 "$(grep -c '^   0.00 s  started$' "$log")"
first_size="$(stat -c %s "$tmp/first-run")"
check "first run unchanged before the second" yes \
  "$(cmp -s -n "$first_size" "$tmp/first-run" "$log" && echo yes)"
check "second run after the first" "   0.00 s  started" \
  "$(tail -c +"$((first_size + 1))" "$log" | head -n1)"

missing="$tmp/missing/q.log"
start --worker /usr/bin/false --smoke-quit "$missing"
check "window opens without its log" 0 $?
sleep 0.3
stop
check "exit without its log" 0 "$code"
check "no log file" absent "$([ -e "$missing" ] || [ -e "$tmp/missing" ] && echo present || echo absent)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
