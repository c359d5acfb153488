#!/usr/bin/env bash
# The --smoke run in the real window under the test's X display (scripts/xvfb): the reference
# demo's report with the built worker, with the window unmapped for a second in the middle, and
# the one-line FAIL with a worker that cannot answer its probe.
# Usage: smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window_test_lib.sh"
require_display

# The probe can fail before the first frame is painted, which adds the line that says so.
"$wb" --smoke --worker "/bin/false" >"$tmp/out" 2>"$tmp/err"
check "a worker that fails its probe: exit" 1 $?
check "a worker that fails its probe: the report" \
  "smoke: local worker probe failed: The local worker stopped unexpectedly (exit code: 1). (worker: /bin/false (deadline 10000 ms))
smoke: FAIL" "$(sed -n '2,$p' "$tmp/out" | grep -v '^smoke: the window never painted a frame$' | sed 's/ after .*//')"

# One run with the window unmapped for a second while it runs (Xvfb has no window manager to
# minimise it).
start --smoke --worker "$worker"
sleep 1
xdotool windowunmap "$window" 2>/dev/null
sleep 1
xdotool windowmap "$window" 2>/dev/null
wait "$pid"
code=$?
pid=""
check "demo exit" 0 "$code"
num='[0-9]+'
request='R-[^ ]+'
matches "local worker line" "smoke: local worker: local · [^ ]+ · CPU f64 \(worker: $worker \(deadline 10000 ms\)\)" "$(line 2)"
matches "step 1" "smoke: step 1 pass: Sketch 40 × 20 mm, Extruded Boss/Base 10 mm: 8,000 mm³ at revision $num, job revision $num, from $request on Local native worker" "$(line 3)"
matches "step 2" "smoke: step 2 pass: Edit Feature: depth 15 mm: 12,000 mm³ at revision $num, job revision $num, from $request on Local native worker" "$(line 4)"
matches "step 3" "smoke: step 3 pass: Undo, new revision $num \(the 15 mm edit was revision $num\): 8,000 mm³ .*" "$(line 5)"
matches "step 4" "smoke: step 4 pass: Rebuild of unchanged dimensions, job revision $num \(was $num\): 8,000 mm³ .*" "$(line 6)"
matches "step 5" "smoke: step 5 pass: Simulated remote rebuild $request \(allowed in the demo's session-only setting\) retired by a local 15 mm edit; its late reply was ignored by the lane: 12,000 mm³ at revision $num, job revision $num, from $request on Local native worker" "$(line 7)"
read -r after before <<<"$(line 5 | sed -E 's/.*new revision ([0-9]+) \(the 15 mm edit was revision ([0-9]+)\).*/\1 \2/')"
check "Undo gives a newer revision" yes "$([ "$before" -lt "$after" ] && echo yes)"
read -r now was <<<"$(line 6 | sed -E 's/.*job revision ([0-9]+) \(was ([0-9]+)\).*/\1 \2/')"
check "Rebuild gives a newer job revision" yes "$([ "$was" -lt "$now" ] && echo yes)"
check "demo passed" "smoke: demo passed" "$(line 8)"
check "occluded" "smoke: the window was occluded during part of the run; app logic kept running" "$(line 9)"
matches "verdict" "smoke: PASS after $num painted frames and $num logic passes" "$(line 10)"
check "nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"

# A second run, shot every 100 ms: the viewport's area around the solid of 40 × 20 × 10 mm (the
# window's centre region starts at (232, 100)) must equal the reviewed image in one of the shots.
# Without a match the nearest shot and its diff go to <build>/golden-out, where the bless target
# takes them.
reference="$(dirname "${BASH_SOURCE[0]}")/testdata/fixture-a-10mm.pam"
reference="$(readlink -f "$reference")"
golden_out="$(dirname "$wb")/../golden-out"
start --smoke --worker "$worker"
shots=0
while kill -0 "$pid" 2>/dev/null; do
  timeout 5 import -window "$window" -crop 440x410+522+205 +repage "$tmp/shot-$shots.png" 2>/dev/null &&
    shots=$((shots + 1))
  sleep 0.1
done
wait "$pid"
check "second demo exit" 0 $?
best=""
best_count=""
for ((n = 0; n < shots; n++)); do
  count="$(compare -metric AE "$tmp/shot-$n.png" "$reference" null: 2>&1)"
  [[ "$count" =~ ^[0-9]+$ ]] || continue
  if [ -z "$best_count" ] || [ "$count" -lt "$best_count" ]; then
    best="$tmp/shot-$n.png"
    best_count="$count"
  fi
done
if [ "$best_count" != 0 ] && [ -n "$best" ]; then
  mkdir -p "$golden_out"
  convert "$best" -alpha set -define pam:format=RGB_ALPHA "$golden_out/smoke-fixture-a.actual.pam"
  echo "$reference" >"$golden_out/smoke-fixture-a.actual.pam.reference"
  compare "$best" "$reference" -compose src "$golden_out/smoke-fixture-a.diff.pam" 2>/dev/null
  echo "the nearest shot differs in $best_count pixels: $golden_out/smoke-fixture-a.actual.pam"
fi
check "a shot of the 10 mm solid equals the reference" 0 "${best_count:-no shot}"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
