#!/usr/bin/env bash
# --smoke-features in the real window under the test's X display (scripts/xvfb) with the built
# worker: the report's lines in order, PASS and exit code 0, every step's volume against the
# plate's exact reference (plate_volumes.py), and the saved part file read back with python3's
# json.
# Usage: features_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
# shellcheck source=workbench/smoke/smoke_window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_window_lib.sh" "$@"

D="$tmp/features"
solid_run features "$D"
check "line count" 10 "$(wc -l <"$tmp/out")"
matches "block" "smoke: outline 80 × 40 mm extruded 10 mm: volume 32,000 mm³ \\(32000 mm³\\) $at" "$(line 2)"
matches "fillets" "smoke: Fillet1, four outline corners R5: volume .* $at" "$(line 3)"
matches "counterbores" "smoke: Hole1, Ø6 through at \\(15, 20\\) and \\(65, 20\\), counterbores Ø10 × 4 mm: volume .* $at" "$(line 4)"
matches "pocket" "smoke: Cut-Extrude1, pocket 20 × 8 mm 3 mm deep: volume .* $at" "$(line 5)"
matches "small hole" "smoke: Hole2, Ø3 through at \\(47, 14\\): volume .* $at" "$(line 6)"
matches "pattern" "smoke: circular pattern of Hole2, 6 positions about \\(40, 14\\): volume 29,913.672618 mm³ \\(30520 − 193π mm³\\) $at" "$(line 7)"
matches "saved" "smoke: saved $D/plate.hvpart as version 5 \\(.*\\)" "$(line 8)"
matches "reopened" "smoke: reopened: volume 29,913.672618 mm³ \\(30520 − 193π mm³\\) $at" "$(line 9)"
matches "verdict" "smoke: PASS after $num painted frames and $num logic passes" "$(line 10)"
against_reference plate_volumes.py
part_file_holds "plate.hvpart holds the features" "5 5 Fillet1 Hole1 Cut-Extrude1 Hole2 CirPattern1" \
  'f["version"], len(f["entities"]), *[x["name"] for x in f["features"]]' "$D/plate.hvpart"
solid_end
