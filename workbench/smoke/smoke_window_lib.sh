# shellcheck shell=bash
# Shared by the window tests of the smoke runs that check volumes (--smoke-profile,
# --smoke-dimensions, --smoke-features, --smoke-turned); sourced with the test's arguments,
# PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker. Sets `wb`, `worker`, `here`, `num` and
# `at` (the end of a volume line), sources window_test_lib.sh (which ends the test when there is
# no display), and defines:
#   solid_run NAME FOLDER      --smoke-NAME into FOLDER, its exit code and its first line checked
#   against_reference SCRIPT   every volume of the report against the exact reference script
#   part_file_holds NAME EXPECTED PYTHON FILE
#                              the part file read with python3's json as `f`: the output of
#                              print(PYTHON) must be EXPECTED
#   solid_end                  nothing on standard error, the counts, and the test's verdict
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=workbench/window_test_lib.sh
source "$here/../window_test_lib.sh"
require_display

num='[0-9]+'
# shellcheck disable=SC2034  # the sourcing tests' volume lines end with it
at="at revision $num"

solid_run() {
  timeout 90 "$wb" "--smoke-$1" "$2" --worker "$worker" >"$tmp/out" 2>"$tmp/err"
  check "exit" 0 $?
  check "files line" "smoke-$1: files in $2" "$(line 1)"
}

against_reference() {
  python3 "$here/$1" "$tmp/out"
  check "volumes against the reference" 0 $?
}

part_file_holds() {
  check "$1" "$2" "$(python3 -c "
import json, sys
f = json.load(open(sys.argv[1]))
print($3)" "$4" 2>&1)"
}

solid_end() {
  check "nothing on standard error" "" "$(grep -v '^xvfb:' "$tmp/err")"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
