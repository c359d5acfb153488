#!/usr/bin/env bash
# Quitting an edited part in the real window with the real worker: the quit check makes the part
# dirty once the worker is ready, SIGTERM asks the window to close, the Save changes? question
# holds the close, and Discard, chosen with the keyboard (Tab from the focused "Save", then
# Space), confirms the quit. The run ends with 0 and its quit-probe log holds the steps in order.
# Run under the tests' X display (scripts/xvfb).
# Usage: quit_discard_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

# Waits up to 20 s for a line of the log matching the pattern.
wait_line() {
  for _ in $(seq 1 400); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

log="$tmp/q.log"
start --worker "$worker" --smoke-quit "$log"
check "window opens" 0 $?
wait_line "dirty part ready"
check "dirty part ready" 0 $?
kill -TERM "$pid"
wait_line "close request held (#1)"
check "close request held" 0 $?
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3
xdotool key --window "$window" Tab
sleep 0.3
xdotool key --window "$window" space
exited=no
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then
    exited=yes
    break
  fi
  sleep 0.05
done
check "the window closed after Discard" yes "$exited"
if [ "$exited" == yes ]; then
  wait "$pid"
  code=$?
  pid=""
else
  stop
fi
check "exit code" 0 "$code"

check "every line timed" 0 "$(grep -cvE '^ {0,3}[0-9]+\.[0-9]{2} s  ' "$log")"
# The queued lines in the order they were logged; the two lines written at once in theirs, which
# may stand before queued lines that were still in the writer's queue.
queued="$(grep -v ' (written at once)$' "$log" | sed -E 's/^ *[0-9]+\.[0-9]{2} s  //')"
expected="started
dirty part ready: fixture A at revision 2, unsaved (ok)
file action: Quit
prompt shown: Save, Discard or Cancel
close request held (#1) with CancelClose; prompt shown: true
prompt answered: Discard
quit confirmed: closing the window"
check "queued lines in order" "$expected" "$queued"
direct="$(grep ' (written at once)$' "$log" | sed -E 's/^ *[0-9]+\.[0-9]{2} s  //')"
check "lines written at once in order" "window exiting: the window shell's exit hook ran (written at once)
app exiting: the app was dropped (written at once)" "$direct"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
