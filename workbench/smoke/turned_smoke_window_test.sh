#!/usr/bin/env bash
# --smoke-turned in the real window under the test's X display (scripts/xvfb) with the built
# worker: the report's lines in order, PASS and exit code 0, every volume against the shaft's
# exact reference (turned_volumes.py), the refusal of a corner across the axis, the saved part
# file read back with python3's json, and the two exported files beside it.
# Usage: turned_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=workbench/window_test_lib.sh
source "$here/../window_test_lib.sh"
require_display

num='[0-9]+'
at="at revision $num"
shaft="volume 19,634.954085 mm³ \\(6250π mm³ = π/12 × 75000000000000000000000 nm³\\) $at"
D="$tmp/turned"
timeout 90 "$wb" --smoke-turned "$D" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "exit" 0 $?
check "files line" "smoke-turned: files in $D" "$(line 1)"
check "line count" 10 "$(wc -l <"$tmp/out")"
matches "shaft" "smoke: Revolve1, shaft Ø20 × 30, Ø16 × 40 with a 2 mm groove to Ø14, Ø12 × 20: $shaft" "$(line 2)"
matches "across the axis" "smoke: a corner moved across the axis was refused: .*axis.*" "$(line 3)"
matches "edited" "smoke: Ø12 × 20 set to Ø10: volume 18,943.803701 mm³ \\(6030π mm³ = π/12 × 72360000000000000000000 nm³\\) $at" "$(line 4)"
matches "undo" "smoke: undo: $shaft" "$(line 5)"
matches "saved" "smoke: saved $D/shaft.hvpart as version 6 \\(.*\\)" "$(line 6)"
matches "reopened" "smoke: reopened: $shaft" "$(line 7)"
matches "step" "smoke: exported $D/shaft.step: $num bytes, input sha256 [0-9a-f]{64}" "$(line 8)"
matches "stl" "smoke: exported $D/shaft.stl: $num bytes, the mesh lies within 3013 nm of the exact solid" "$(line 9)"
matches "verdict" "smoke: PASS after $num painted frames and $num logic passes" "$(line 10)"
python3 "$here/turned_volumes.py" "$tmp/out"
check "volumes against the reference" 0 $?
check "shaft.hvpart turns its 24 entities about CL1" "6 24 1 1 0" "$(python3 -c '
import json, sys
f = json.load(open(sys.argv[1]))
print(f["version"], len(f["entities"]), f["centerline"]["id"], f["revolve"]["axis"], len(f["features"]))' "$D/shaft.hvpart" 2>&1)"
check "the STL's size" "$(stat -c %s "$D/shaft.stl")" "$(sed -n 's/^smoke: exported .*shaft\.stl: \([0-9]*\) bytes.*/\1/p' "$tmp/out")"
check "nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
