#!/usr/bin/env bash
# The --smoke-parts run in the real window under the test's X display (scripts/xvfb), with the
# project's stand-in parts client and site: a fresh project pulls bracket-12 r3 and passes, a
# second run finds the pin and passes, a search that misses fails, a changed catalogue record
# fails with the pin kept byte for byte, no site passes on the pin and fails on an empty
# project, a stopped site passes on the pin, and a bad part ID is refused before any window.
# Usage: parts_smoke_window_test.sh PATH-TO-halvermoss-workbench SOURCE-ROOT
set -uo pipefail
wb="$(readlink -f "$1")"
root="$(readlink -f "$2")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window_test_lib.sh"
require_display

client="$root/tools/parts/parts_client.py"
site_pid=""
trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null; rm -rf "$tmp"' EXIT

# The site on a copy of the fixture; sets url.
cp -r "$root/workbench/library/testdata/site" "$tmp/site"
/usr/bin/python3 -I "$root/tools/parts/parts_site.py" --root "$tmp/site" >"$tmp/site.out" 2>&1 &
site_pid=$!
url=""
for _ in $(seq 1 200); do
  url="$(head -n1 "$tmp/site.out")"
  [ -n "$url" ] && break
  sleep 0.05
done
check "the site starts" yes "$([[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] && echo yes)"
project="$tmp/p"
mkdir "$project"
model="$project/parts/part-bracket-12/rev-r3/model.step"
digest="$(sha256sum "$tmp/site/parts/bracket-12/r3/model.step" | cut -d' ' -f1)"

# run ARGS...: the workbench on the parts options and ARGS; sets code, out and err.
run() {
  "$wb" --smoke-parts bracket-12 --parts-python /usr/bin/python3 --parts-client "$client" "$@" \
    >"$tmp/out" 2>"$tmp/err"
  code=$?
  out="$(cat "$tmp/out")"
  err="$(grep -v '^xvfb:' "$tmp/err")"
}
# Without its last line, and the last line with the counts taken out.
body() { sed '$d' <<<"$out"; }
verdict() { tail -n1 <<<"$out" | sed -E 's/ after [0-9]+ painted frames and [0-9]+ logic passes$/ after N and M/'; }
has() { grep -qxF -- "$1" <<<"$out" && echo yes || echo no; }

head_line="smoke-parts: site $url · project $project · client Process(/usr/bin/python3 -I $client)"
pin_lines="smoke: pin bracket-12 revision r3: $model · available offline · verified by the client's open
smoke: pin license MIT · source https://parts.example/bracket-12/r3
smoke: Verified download: the bytes match the reviewed SHA-256 and are stored in this project. Nothing was inserted into the part; STEP import is not implemented."
record_lines="smoke: found: Bracket 12 (bracket-12, revision r3)
smoke: license: MIT · notice 38 characters, first line \"MIT License\"
smoke: source (provenance, not opened): https://parts.example/bracket-12/r3"

# 1. A fresh project.
run --parts-site "$url" --project "$project"
check "fresh: exit" 0 "$code"
check "fresh: report" "$head_line
smoke: pins before: none
smoke: refresh catalog from $url (explicit, goes online)
smoke: Catalog refreshed from $url: 2 part revision(s). Pins were not changed.
smoke: search \"bracket-12\" on this computer: 1 match(es)
$record_lines
smoke: sha256: $digest
smoke: local: not downloaded
smoke: download revision r3 with license MIT and the SHA-256 above
smoke: Downloaded and verified bracket-12 revision r3 into $model. Nothing was inserted into the part.
$pin_lines" "$(body)"
check "fresh: verdict" "smoke: PASS after N and M" "$(verdict)"
check "fresh: nothing on standard error" "" "$err"
check "fresh: only the pin's files" "$project/parts/part-bracket-12/rev-r3/model.step
$project/parts/part-bracket-12/rev-r3/part.json" "$(find "$project" -type f | sort)"
check "fresh: the model's digest" "$digest" "$(sha256sum "$model" | cut -d' ' -f1)"

# 2. The same again: the pin is found, nothing is pulled.
run --parts-site "$url" --project "$project"
check "pinned: exit" 0 "$code"
check "pinned: pins before" yes "$(has "smoke: pins before: bracket-12 revision r3 (verified)")"
check "pinned: local" yes "$(has "smoke: local: available offline, verified")"
check "pinned: no download" "" "$(grep -F 'download revision' <<<"$out")"
check "pinned: verdict" "smoke: PASS after N and M" "$(verdict)"

# 3. A search text that misses the part.
run --parts-site "$url" --project "$project" --smoke-parts-search nothing
check "missed: exit" 1 "$code"
check "missed: not found, then not in the catalogue" "smoke: bracket-12 was not found
$pin_lines
smoke: bracket-12 is not in the refreshed catalog" "$(body | sed -n '/was not found/,$p')"
check "missed: verdict" "smoke: FAIL after N and M" "$(verdict)"

# 4. The site's catalogue gives r3 another SHA-256: a conflict, and the pin stays as it was.
cp -r "$project" "$tmp/pin-before"
sed -i "s/$digest/$(printf 'a%.0s' $(seq 64))/" "$tmp/site/catalog.json"
run --parts-site "$url" --project "$project"
check "changed: exit" 1 "$code"
check "changed: notice" yes "$(has "smoke: Catalog refreshed from $url: 2 part revision(s). Pins were not changed. 1 pinned revision(s) differ in the catalog; the pins are kept.")"
check "changed: local" yes "$(has "smoke: local: pinned, catalog changed")"
check "changed: conflict is the last report line" "smoke: the pin differs from the catalog record (conflict)" "$(body | tail -n1)"
check "changed: verdict" "smoke: FAIL after N and M" "$(verdict)"
check "changed: the pin is byte-identical" "" "$(diff -r "$tmp/pin-before" "$project")"

# 5. No site: nothing goes online; the pin passes, an empty project fails.
run --project "$project"
check "no site: exit" 0 "$code"
check "no site: report" "smoke-parts: site (none: nothing goes online) · project $project · client Process(/usr/bin/python3 -I $client)
smoke: pins before: bracket-12 revision r3 (verified)
smoke: no site configured: nothing goes online
$pin_lines" "$(body)"
mkdir "$tmp/empty"
run --project "$tmp/empty"
check "no site, empty project: exit" 1 "$code"
check "no site, empty project: no pin" "smoke: no pin for bracket-12 in this project" "$(body | tail -n1)"
check "no site, empty project: nothing written" "" "$(find "$tmp/empty" -mindepth 1)"

# 6. The site stopped: the refresh fails, nothing is searched, the pin passes.
kill "$site_pid"
wait "$site_pid" 2>/dev/null
site_pid=""
run --parts-site "$url" --project "$project"
check "offline: exit" 0 "$code"
check "offline: refresh failed" yes "$(has "smoke: Refresh failed. Offline, or $url cannot be reached: <urlopen error [Errno 111] Connection refused>")"
check "offline: no search" "" "$(grep -F 'smoke: search' <<<"$out")"
check "offline: verdict" "smoke: PASS after N and M" "$(verdict)"

# 7. A bad part ID is refused before any window opens.
"$wb" --smoke-parts Bad_ID >"$tmp/out" 2>"$tmp/err"
code=$?
out="$(cat "$tmp/out")"
err="$(grep -v '^xvfb:' "$tmp/err")"
check "bad ID: exit" 2 "$code"
check "bad ID: refusal" "halvermoss-workbench: --smoke-parts: Bad_ID is not a valid part ID" "$(head -n1 <<<"$err")"
check "bad ID: nothing on standard output" "" "$out"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
