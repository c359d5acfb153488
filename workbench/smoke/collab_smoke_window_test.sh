#!/usr/bin/env bash
# The --smoke-collab run in the real window under the test's X display (scripts/xvfb): the
# eighteen report lines and PASS (the exchange steps after the approval among them, with the
# exchange's own `git fsck --full` printing nothing), the four packet files in their pretty form with the pin's
# proposal one diameter away from its work file, and a second run into the same folder refused
# at step 1 without touching the project.
# Usage: collab_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window_test_lib.sh"
require_display
model="$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../project/examples/hinge.json")"

D="$tmp/demo"
mkdir "$D"
"$wb" --smoke-collab "$D" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "exit" 0 $?
hex='[0-9a-f]{12}'
check "the run's first line" "smoke-collab: project $D/hinge-project · files in $D · actor lead" "$(line 1)"
matches "created" "smoke: created $D/hinge-project at revision $hex from $model" "$(line 2)"
check "pin assigned" "smoke: assigned pin to agent-1 → $D/pin.json (2 read-only interfaces disclosed)" "$(line 3)"
check "leaves assigned" "smoke: assigned leaf-fixed, leaf-moving to agent-2 → $D/leaves.json (2 read-only interfaces disclosed)" "$(line 4)"
check "pin proposal" "smoke: contributor: Proposal saved to $D/new-pin.json. Return it to the project owner yourself; the app sends nothing." "$(line 5)"
check "leaves proposal" "smoke: contributor: Proposal saved to $D/new-leaves.json. Return it to the project owner yourself; the app sends nothing." "$(line 6)"
check "pin alone" "smoke: pin alone blocked: pin 8 mm in leaf-fixed (8 mm bore) needs at least 0.1 mm clearance" "$(line 7)"
matches "combined review" "smoke: combined review: 3 changes, clearances leaf-fixed 0.2 mm, leaf-moving 0.2 mm, unchecked \[\], approval $hex" "$(line 8)"
matches "store" "smoke: store: 2 revisions; head $hex is a combined merge by lead; 2 task\(s\) closed by it" "$(line 9)"
check "head pin" "smoke: head pin diameter 8 mm" "$(line 10)"
check "head leaf-fixed" "smoke: head leaf-fixed bore 8.2 mm" "$(line 11)"
check "head leaf-moving" "smoke: head leaf-moving bore 8.2 mm" "$(line 12)"
check "one revision" "smoke: the 8 mm pin and both 8.2 mm bores landed together in one revision; no intermediate revision" "$(line 13)"
matches "planned" "smoke: publication planned: 2 revisions to $D/exchange.git; local head $hex, a new exchange; actors agent-1, agent-2, lead" "$(line 14)"
matches "published" "smoke: exchange: Published 2 revisions to $D/exchange.git; its tip is $hex\." "$(line 15)"
check "opened from the exchange" "smoke: opened from the exchange: the same 2 revisions" "$(line 16)"
check "fsck in the run" "smoke: git fsck --full on the exchange printed nothing" "$(line 17)"
check "publishing again" "smoke: publishing again: Nothing to publish: the exchange already holds every revision of this project." "$(line 18)"
check "git fsck --full on the exchange" "" "$(git --git-dir="$D/exchange.git" fsck --full 2>&1)"
check "the copy remembers its exchange" "$D/exchange.git" "$(python3 -c '
import json, sys
print(json.load(open(sys.argv[1], encoding="utf-8"))["link"]["location"])
' "$D/hinge-copy/exchange.json")"
matches "verdict" "smoke: PASS after [0-9]+ painted frames and [0-9]+ logic passes" "$(tail -n1 "$tmp/out")"
check "nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"

for f in pin.json leaves.json new-pin.json new-leaves.json; do
  check "$f is pretty" same "$(python3 -c '
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
print("same" if text == json.dumps(json.loads(text), indent=2, ensure_ascii=False) + "\n" else "differs")
' "$D/$f")"
done
check "the pin's proposal changes its diameter only" "7900 8000" "$(python3 -c '
import json, sys
work, proposal = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:])
changed = proposal["parts"][0]["shape"]["diameter_um"]
proposal["parts"][0]["shape"]["diameter_um"] = work["parts"][0]["shape"]["diameter_um"]
print(work["parts"][0]["shape"]["diameter_um"], changed) if work == proposal else print("more changed")
' "$D/pin.json" "$D/new-pin.json")"
check "no staged file is left" "" "$(find "$D" -name '*.hv-staged-*')"

# The same folder again: Create refuses the project folder that exists.
before="$(sha256sum "$D/hinge-project/project.json")"
"$wb" --smoke-collab "$D" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
check "second run: exit" 1 $?
check "second run: the refusal" "smoke: FAILED: step 1: $D/hinge-project already exists. Files are never overwritten: choose a new name." "$(line 2)"
matches "second run: verdict" "smoke: FAIL after [0-9]+ painted frames and [0-9]+ logic passes" "$(line 3)"
check "second run: the project is as it was" "$before" "$(sha256sum "$D/hinge-project/project.json")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
