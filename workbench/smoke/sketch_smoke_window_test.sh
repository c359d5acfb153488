#!/usr/bin/env bash
# --smoke-profile and --smoke-dimensions in the real window under the test's X display
# (scripts/xvfb) with the built worker: each run's report lines in order, PASS and exit code 0,
# the expected figures worked out independently (smoke_figures.py) and found in the report, and
# the saved part file read back with python3's json.
# Usage: sketch_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
# shellcheck source=workbench/smoke/smoke_window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_window_lib.sh" "$@"
# These runs name the worker that answered after the revision.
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

# The dimensions run.
D="$tmp/dimensions"
mkdir -p "$D"
timeout 60 "$wb" --smoke-dimensions "$D" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "dimensions exit" 0 $?
check "dimensions files line" "smoke-dimensions: files in $D" "$(line 1)"
digest='[0-9a-f]{12}'
matches "free" "smoke: free bracket 80 × 60 mm, 8 mm deep: 20,450.902785048 mm³, input $digest" "$(line 2)"
check "first dimension" "smoke: first dimension on the free sketch by Smart Dimension: D15 = 80 mm, free axes 16 → 15" "$(line 3)"
check "unchanged input" "smoke: rebuilt locally; the job input is unchanged" "$(line 4)"
check "fully defined" "smoke: the reference's 16 relations (Fix by name, Horizontal and Vertical commands, 8 distances): fully defined" "$(line 5)"
check "widened" "smoke: width 80 → 100 mm: 23,970.902785048 mm³ (+3,520 exactly); left bore stays at (-27, 17), right bore moves to (47, -19); moved P2, P4, C14.center" "$(line 6)"
matches "undo" "smoke: undo: revision $num, job revision $num, input $digest again, 20,450.902785048 mm³" "$(line 7)"
matches "draft" "smoke: inset 13 → 5 mm: a draft, no job \\(job revision still $num\\), solid stale, banner and Rebuild say: Draft, not computed \\(.*" "$(line 8)"
matches "saved draft" "smoke: saved as version 3 at revision $num \\(version 3: .*\\)" "$(line 9)"
matches "reopened" "smoke: reopened: the same draft at revision $num, no job" "$(line 10)"
check "repaired" "smoke: repaired: the bore at 9 mm rebuilt locally, 20,570.283305885 mm³ (2,748 − 56.25π mm² × 8 mm)" "$(line 11)"
check "open chain" "smoke: OW-053: a new part, the bracket's outline typed open (no closing line, no bores), its 12 outline relations by name and Smart Dimension: fully defined while open" "$(line 12)"
matches "open width" "smoke: open width 80 → 100 mm: P2 and P4 moved; applied as revision $num, no job sent \\(job revision still $num\\).*" "$(line 13)"
check "closed" "smoke: closed: one local rebuild, the L at 100 mm, 25,504 mm³ (3,188 mm² × 8 mm)" "$(line 14)"
matches "dimensions verdict" "smoke: PASS after $num painted frames and $num logic passes" "$(line 15)"
python3 "$here/smoke_figures.py" dimensions "$tmp/out"
check "dimensions figures" 0 $?
check "dimensioned-bracket.hvpart holds the draft" "3 16 35000000" "$(python3 -c '
import json, sys
f = json.load(open(sys.argv[1]))
c14 = [e for e in f["entities"] if e["id"] == 14][0]
print(f["version"], len(f["relations"]), c14["x_nm"])' "$D/dimensioned-bracket.hvpart" 2>&1)"
check "dimensions: nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
