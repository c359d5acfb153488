#!/usr/bin/env bash
# The Diagnostics drawer of the real window under the tests' X display (scripts/xvfb): with the
# simulated remote, Ctrl+Shift+D opens the drawer, whose controls area then holds the remote
# colour ("Simulated remote", "Simulation"); the same area holds none before.
# Usage: drawer_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

controls=420x232+860+460  # (860, 460) to (1280, 692) in the 1280 × 720 window

start --worker "$worker" --simulated-remote
check "window opens" 0 $?
wait_first_frame
check "first frame" e7eaef "$(pixel 3,2)"
check "no remote colour in the area before" no "$(holds "$controls" 52328c 40)"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# A key sent before the window takes input is lost: send it again only after a wait long enough
# for the drawer to show, so that a key that did arrive is not undone.
opened=no
for _ in 1 2 3 4 5; do
  xdotool key --window "$window" ctrl+shift+d
  for _ in $(seq 1 20); do
    sleep 0.1
    import -window "$window" "$tmp/shot.png"
    [ "$(holds "$controls" 52328c 40)" == yes ] && opened=yes && break
  done
  [ "$opened" == yes ] && break
done
check "remote colour in the drawer controls after Ctrl+Shift+D" yes "$opened"
stop
check "closes with 0" 0 "$code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
