#!/usr/bin/env bash
# --smoke-part in the real window under the test's X display (scripts/xvfb): the run's thirteen
# report lines and the file it leaves, then the same folder again, where the save is refused and
# the file keeps its bytes.
# Usage: part_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window_test_lib.sh"
require_display

dir="$tmp/parts"
file="$dir/fixture-a.hvpart"
"$wb" --smoke-part "$dir" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "first run: exit" 0 $?
n='[0-9]+'
r='R-[^ ]+'
check "first run: the folder line" "smoke-part: files in $dir" "$(line 1)"
matches "first rebuild" "smoke: sketch 40 × 20, extrude 10: 8,000 mm³ at revision $n" "$(line 2)"
matches "depth 15" "smoke: edit depth 15: 12,000 mm³ at revision $n" "$(line 3)"
matches "undo" "smoke: undo: 8,000 mm³ at revision $n" "$(line 4)"
matches "redo" "smoke: redo: 12,000 mm³ at revision $n" "$(line 5)"
matches "late reply" "smoke: late 15 mm reply from $r \(job revision $n\) ignored" "$(line 6)"
matches "first save" "smoke: saved $file: width_nm 40000000, height_nm 20000000, depth_nm 15000000, revision $n, ID D-[^ ]+" "$(line 7)"
check "Close, Cancel" "smoke: Close asked Save, Discard or Cancel; Cancel kept the 17 mm edit" "$(line 8)"
check "Close, Discard" "smoke: Close again, Discard: an empty part; the file is unchanged" "$(line 9)"
matches "reopen" "smoke: reopened, fresh local rebuild: 12,000 mm³ at revision $n" "$(line 10)"
matches "reopen rebuild" "smoke: reopen rebuild: request $r, job revision $n \(above every earlier job, $n\), on the local worker" "$(line 11)"
read -r job earlier <<<"$(line 11 | sed -E 's/.*job revision ([0-9]+) \(above every earlier job, ([0-9]+)\).*/\1 \2/')"
check "the reopen rebuild's job revision is above every earlier one" yes "$([ "$job" -gt "$earlier" ] && echo yes)"
matches "re-edit" "smoke: re-edit depth 20: 16,000 mm³ at revision $n" "$(line 12)"
check "Quit, Cancel" "smoke: Quit asked Save, Discard or Cancel; Cancel kept the window" "$(line 13)"
matches "second save" "smoke: saved again: depth_nm 20000000 at revision $n; no unsaved changes" "$(line 14)"
matches "verdict" "smoke: PASS after $n painted frames and $n logic passes" "$(line 15)"
check "nothing more" 15 "$(wc -l <"$tmp/out")"
revision="$(line 14 | sed -E 's/.* at revision ([0-9]+);.*/\1/')"
check "the file, read as JSON" "1 halvermoss.io/part 40000000 20000000 20000000 $revision" \
  "$(python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); print(d["version"], d["format"], d["width_nm"], d["height_nm"], d["depth_nm"], d["revision"])' "$file")"
check "no staged file is left" "" "$(ls -A "$dir" | grep -F .hv-staged-)"
cp "$file" "$tmp/first-bytes"

# The same folder again: files are never overwritten, so the save is refused and the check of
# the file finds the first run's last save.
"$wb" --smoke-part "$dir" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "second run: exit" 1 $?
id="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["id"])' "$file")"
check "second run: the failure" \
  "smoke: FAILED: the saved file is wrong: Some(PartFile { id: \"$id\", revision: $revision, width_nm: 40000000, height_nm: 20000000, depth_nm: 20000000 })" \
  "$(grep '^smoke: FAILED' "$tmp/out")"
matches "second run: verdict" "smoke: FAIL after $n painted frames and $n logic passes" "$(tail -n1 "$tmp/out")"
check "second run: the file's bytes are unchanged" yes "$(cmp -s "$file" "$tmp/first-bytes" && echo yes)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
