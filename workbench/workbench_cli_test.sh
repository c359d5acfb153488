#!/usr/bin/env bash
# The workbench program from the outside: exit codes and texts without a display, then the real
# window under the X display the tests run in (scripts/xvfb): its size, its pixels and how it
# ends. Usage: workbench_cli_test.sh PATH-TO-halvermoss-workbench
set -uo pipefail
wb="$(readlink -f "$1")"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"

# run ARGS...: runs the program without a display; sets code, out and err.
run() {
  env -u DISPLAY SDL_VIDEODRIVER=x11 "$wb" "$@" >"$tmp/out" 2>"$tmp/err"
  code=$?
  out="$(cat "$tmp/out")"
  err="$(cat "$tmp/err")"
}

usage="$(run --help; printf '%s' "$out")"
check "usage line" "usage: halvermoss-workbench [--worker <ABSOLUTE PATH>]" "${usage:0:54}"

run --help --smoke-part "$tmp/hv/a/b"
check "help exit" 0 "$code"
check "help prints the usage" "$usage" "$out"
check "help creates no folder" "absent" "$([ -e "$tmp/hv/a" ] && echo present || echo absent)"

run --bogus
check "unknown exit" 2 "$code"
check "unknown stdout" "" "$out"
check "unknown stderr" "halvermoss-workbench: unknown argument --bogus
$usage" "$err"

run --parts-site https://u@h
check "credentials in the site exit" 2 "$code"
check "credentials in the site stderr" "halvermoss-workbench: --parts-site \"https://u@h\": must not contain credentials
$usage" "$err"

run --smoke-collab /etc/passwd
check "smoke-collab file exit" 2 "$code"
check "smoke-collab file stderr" \
  "halvermoss-workbench: --smoke-collab /etc/passwd: give an existing folder for the demo files" "$err"

run --smoke-part /etc/passwd/x
check "smoke-part under a file exit" 2 "$code"
check "smoke-part under a file stderr" "halvermoss-workbench: --smoke-part /etc/passwd/x: not a directory" "$err"

run --parts-python /usr/bin/python3
check "python alone exit" 2 "$code"
check "python alone stderr" "halvermoss-workbench: give both --parts-python and --parts-client, or neither
$usage" "$err"

mkdir -p "$tmp/hv"
run --smoke-collab "$tmp/hv"
check "smoke-collab exit" 1 "$code"
check "smoke-collab stdout" "smoke-collab: project $tmp/hv/hinge-project · files in $tmp/hv · actor lead" "$out"
check "no window without a display" "halvermoss-workbench: could not run the window: " "${err:0:48}"

# The real window.
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL no display: run the tests through scripts/xvfb"
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi

# A worker whose probe never answers keeps the part run at its first step, so the run is still
# going when the window is closed.
printf '#!/bin/sh\nexec /bin/sleep 30\n' >"$tmp/silent-worker"
chmod +x "$tmp/silent-worker"
start --smoke-part "$tmp/hv/p/q" --worker "$tmp/silent-worker" --worker-timeout-ms 60000
check "window opens" 0 $?
sleep 0.5
info="$(xwininfo -id "$window")"
check "window size" "1280 720" "$(awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}' <<<"$info")"
check "window class" 'WM_CLASS(STRING) = "halvermoss-workbench", "halvermoss-workbench"' \
  "$(xprop -id "$window" WM_CLASS)"
check "window title" '_NET_WM_NAME(UTF8_STRING) = "Halvermoss workbench"' \
  "$(xprop -id "$window" _NET_WM_NAME)"
# The first frame may take a moment on a loaded machine: shoot until the title bar shows.
for _ in $(seq 1 50); do
  import -window "$window" "$tmp/shot.png"
  [ "$(pixel 3,2)" == e7eaef ] && break
  sleep 0.1
done
check "title bar (3, 2)" e7eaef "$(pixel 3,2)"
check "status band (5, 719)" e7eaef "$(pixel 5,719)"
check "left column (5, 300)" f7f8fa "$(pixel 5,300)"
# The viewport paints its light background over the window's clear colour.
check "viewport (700, 400)" edf0f4 "$(pixel 700,400)"
# The View tools strip: the panel colour f7f8fa at 92 % over the viewport just above it.
channels() { convert "$tmp/shot.png" -format "%[fx:int(255*p{$1}.r+.5)] %[fx:int(255*p{$1}.g+.5)] %[fx:int(255*p{$1}.b+.5)]" info:; }
read -r r g b <<<"$(channels 1083,123)"
read -r br bg bb <<<"$(channels 1083,105)"
near() { local want=$(((92 * $2 + 8 * $3 + 50) / 100)) d; d=$(($1 - want)); [ ${d#-} -le 1 ] && echo near || echo "$1 for $want"; }
check "view tools red" near "$(near "$r" 247 "$br")"
check "view tools green" near "$(near "$g" 248 "$bg")"
check "view tools blue" near "$(near "$b" 250 "$bb")"
stop
check "smoke-part prints its folder" "smoke-part: files in $tmp/hv/p/q" "$out"
check "smoke-part made both folders" yes "$([ -d "$tmp/hv/p/q" ] && echo yes)"
check "SIGTERM before a report exit" 1 "$code"
check "SIGTERM before a report stderr" "smoke: FAIL, the window closed before the demo finished" "$err"

start
check "plain window opens" 0 $?
sleep 0.3
stop
check "plain window closes with 0" 0 "$code"
check "plain window prints nothing" "" "$out$err"

# With the simulated remote the central region shows the viewport's vertical background
# gradient: the top colour on its first row, the bottom colour on its last, and no row of the
# column at x = 244 (clear of the empty part's planes) lighter than the one above it.
start --simulated-remote
check "simulated-remote window opens" 0 $?
wait_first_frame
check "viewport top (244, 100)" f8f9fb "$(pixel 244,100)"
check "viewport bottom (244, 691)" e2e7ed "$(pixel 244,691)"
greens="$(convert "$tmp/shot.png" -crop 1x592+244+100 +repage -depth 8 txt:- |
  sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\2/p')"
check "gradient rows" 592 "$(wc -l <<<"$greens")"
check "gradient never lightens downwards" none \
  "$(awk 'NR > 1 && $1 > last {print "row " NR - 1 ": " $1 " after " last; exit} {last = $1}
          END {if (NR > 0) print "none"}' <<<"$greens" | head -n1)"
stop
check "simulated-remote window closes with 0" 0 "$code"

# A worker path the local client refuses and a quit-probe log that cannot be written both leave
# the window to open and close normally.
for args in "--worker /etc/passwd" "--smoke-quit /nonexistent/dir/q.log"; do
  # shellcheck disable=SC2086
  start $args
  check "window opens with $args" 0 $?
  sleep 0.3
  stop
  check "closes with 0 with $args" 0 "$code"
  check "prints nothing with $args" "" "$out$err"
done

start --smoke
stop
check "smoke line" "smoke: worker $(dirname "$wb")/halvermoss-worker (sibling of this executable) · remote: Simulated remote (demo option, no network) (step 5)" "$out"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
