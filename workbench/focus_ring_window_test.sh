#!/usr/bin/env bash
# Escape gives the keyboard focus back to the viewport: after the key, a capture shows the focus
# ring in the accent colour just inside the viewport's left edge, while the left column beside it
# keeps the panel colour. Run under the tests' X display (scripts/xvfb).
# Usage: focus_ring_window_test.sh PATH-TO-halvermoss-workbench
set -uo pipefail
wb="$(readlink -f "$1")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

# True when the colour is within 16 of the expected one in each channel.
near() {
  local a="$1" b="$2" i
  for i in 0 2 4; do
    local x=$((16#${a:i:2})) y=$((16#${b:i:2}))
    [ $((x > y ? x - y : y - x)) -le 16 ] || return 1
  done
}

start
check "window opens" 0 $?
wait_first_frame
check "first frame" e7eaef "$(pixel 3,2)"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
ring=""
for _ in $(seq 1 50); do
  xdotool key --window "$window" Escape
  sleep 0.2
  import -window "$window" "$tmp/shot.png"
  ring="$(pixel 233,400)"
  near "$ring" 1f6fd1 && break
done
check "ring inside the viewport at (233, 400) near 1f6fd1 (was $ring)" yes \
  "$(near "$ring" 1f6fd1 && echo yes)"
check "left column at (230, 400)" f7f8fa "$(pixel 230,400)"
stop
check "closes with 0" 0 "$code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
