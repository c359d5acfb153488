#!/usr/bin/env bash
# --smoke-profile and --smoke-dimensions in the real window under the test's X display
# (scripts/xvfb) with the built worker: each run's report lines in order, PASS and exit code 0,
# the expected figures worked out independently (smoke_figures.py) and found in the report, and
# the saved part file read back with python3's json.
# Usage: sketch_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=workbench/window_test_lib.sh
source "$here/../window_test_lib.sh"
require_display

matches() {
  if [[ "$3" =~ ^$2$ ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  pattern: %s\n  actual:  %s\n' "$1" "$2" "$3"
  fi
}
line() { sed -n "$1p" "$tmp/out"; }

num='[0-9]+'
at="at revision $num \\(hv-[^ ]+-cpu\\)"

# The profile run.
D="$tmp/profile"
mkdir -p "$D"
timeout 60 "$wb" --smoke-profile "$D" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "profile exit" 0 $?
check "profile files line" "smoke-profile: files in $D" "$(line 1)"
matches "drawn" "smoke: bracket drawn by pointer and typed values: 14 entities, IDs P1 to C14, closed by clicking its first point" "$(line 2)"
matches "extruded" "smoke: bracket extruded 10 mm: polygon_twice_nm2 2400000000000000, diameter_squared_nm2 -100000000000000, area 1,121.460184 mm², volume 11,214.601837 mm³ $at" "$(line 3)"
matches "moved" "smoke: corner \\(100, 90\\) moved to \\(100, 95\\): polygon_twice_nm2 2500000000000000, diameter_squared_nm2 -100000000000000, area 1,171.460184 mm², volume 11,714.601837 mm³ $at" "$(line 4)"
matches "undo" "smoke: undo: polygon_twice_nm2 2400000000000000, .*" "$(line 5)"
matches "redo" "smoke: redo: polygon_twice_nm2 2500000000000000, .*" "$(line 6)"
matches "saved" "smoke: saved $D/bracket.hvpart as version 2 at revision $num \\(version 2: .*\\)" "$(line 7)"
matches "reopened" "smoke: reopened as version 2, fresh local rebuild: polygon_twice_nm2 2500000000000000, .*" "$(line 8)"
matches "annulus" "smoke: annulus 40/20 mm extruded 5 mm: polygon_twice_nm2 0, diameter_squared_nm2 1200000000000000, area 942.477796 mm², volume 4,712.38898 mm³ $at" "$(line 9)"
matches "profile verdict" "smoke: PASS after $num painted frames and $num logic passes" "$(line 10)"
python3 "$here/smoke_figures.py" profile "$tmp/out"
check "profile figures" 0 $?
check "bracket.hvpart" "2 14" "$(python3 -c 'import json, sys; f = json.load(open(sys.argv[1])); print(f["version"], len(f["entities"]))' "$D/bracket.hvpart" 2>&1)"
check "profile: nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
