#!/usr/bin/env bash
# --smoke-turned in the real window under the test's X display (scripts/xvfb) with the built
# worker: the report's lines in order, PASS and exit code 0, every volume against the shaft's
# exact reference (turned_volumes.py), the refusal of a corner across the axis, the saved part
# file read back with python3's json, and the two exported files beside it.
# Usage: turned_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
# shellcheck source=workbench/smoke/smoke_window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_window_lib.sh" "$@"

shaft="volume 19,634.954085 mm³ \\(6250π mm³ = π/12 × 75000000000000000000000 nm³\\) $at"
D="$tmp/turned"
solid_run turned "$D"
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
against_reference turned_volumes.py
part_file_holds "shaft.hvpart turns its 24 entities about CL1" "6 24 1 1 0" \
  'f["version"], len(f["entities"]), f["centerline"]["id"], f["revolve"]["axis"], len(f["features"])' "$D/shaft.hvpart"
check "the STL's size" "$(stat -c %s "$D/shaft.stl")" "$(sed -n 's/^smoke: exported .*shaft\.stl: \([0-9]*\) bytes.*/\1/p' "$tmp/out")"
solid_end
