#!/usr/bin/env bash
# The status band of the real window under the tests' X display (scripts/xvfb): the state dot in
# its first 40 points shows the ready colour once the real worker's probe is ready, the attention
# colour for a worker that cannot start, and with the simulated remote the band holds the remote
# colour of its buttons. Usage: status_band_window_test.sh PATH-TO-halvermoss-workbench
# PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

require_display

# "yes" when some pixel of the area WxH+X+Y of the capture lies within TOL of the colour in each
# channel.
holds() {
  local geometry="$1" colour="$2" tol="$3"
  local r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
  convert "$tmp/shot.png" -crop "$geometry" +repage -depth 8 txt:- |
    awk -v r="$r" -v g="$g" -v b="$b" -v t="$tol" '
      NR > 1 {
        v = $2
        gsub(/[^0-9,]/, "", v)
        split(v, c, ",")
        pr = c[1] + 0; pg = c[2] + 0; pb = c[3] + 0
        if (pr - r <= t && r - pr <= t && pg - g <= t && g - pg <= t && pb - b <= t && b - pb <= t) { found = 1; exit }
      }
      END { print (found ? "yes" : "no") }'
}

# Captures the window until the area holds the colour (10 s).
wait_for_colour() {
  for _ in $(seq 1 100); do
    import -window "$window" "$tmp/shot.png"
    [ "$(holds "$@")" == yes ] && return 0
    sleep 0.1
  done
  return 1
}

start --worker "$worker"
check "window opens" 0 $?
wait_for_colour 40x28+0+692 23783e 8
check "ready dot in the first 40 points" yes "$(holds 40x28+0+692 23783e 8)"
stop
check "closes with 0" 0 "$code"

start --worker /etc/passwd
check "window opens with a worker that cannot start" 0 $?
wait_for_colour 40x28+0+692 b3302a 8
check "attention dot in the first 40 points" yes "$(holds 40x28+0+692 b3302a 8)"
check "no ready dot" no "$(holds 40x28+0+692 23783e 8)"
stop

start --worker "$worker" --simulated-remote
check "window opens with the simulated remote" 0 $?
wait_for_colour 1066x28+0+692 52328c 40
check "remote colour in the band" yes "$(holds 1066x28+0+692 52328c 40)"
stop

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
