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
