# The assembly preview in a real SDL2/OpenGL window: the check program shows a three-part layout;
# a screenshot (ImageMagick's import) shows the background and the block's shaded colour, and
# after an xdotool click on the block the next picture shows it shaded from the selection's
# orange. Runs under scripts/xvfb.
#   assembly_window_test.sh CHECK_PROGRAM
set -uo pipefail
check="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The leak check at exit still runs, but without reading thread-local storage as roots: the
# sanitizer's walk of the main thread's dynamic TLS list crashes on a stale entry the OpenGL
# driver leaves behind (about every second run), which is a fault of the checker, not of ours.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0" "$check" "$tmp" >"$tmp/out" 2>"$tmp/err" &
pid=$!
wait_for() {  # FILE: waits for it, for the window and for the program to stay alive
  for _ in $(seq 1 600); do
    [ -z "${window:-}" ] && window="$(xdotool search --pid "$pid" --name '^Assembly window check$' 2>/dev/null | head -n1)"
    [ -n "${window:-}" ] && [ -s "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
field() { grep "^$2 " "$1" | cut -d' ' -f"$3"; }
pixel() { convert "$tmp/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | tr 'A-F' 'a-f'; }
# shot NAME X Y COLOUR: captures the window as NAME until the pixel at (X, Y) has COLOUR (10 s at
# most): a loaded machine may show a picture some time after the program wrote its frame file.
shot() {
  for _ in $(seq 1 100); do
    import -window "$window" "$tmp/$1.png"
    [ "$(pixel "$1" "$2" "$3")" == "$4" ] && return 0
    sleep 0.1
  done
}

window=""
if ! wait_for "$tmp/frame1.txt"; then
  echo "FAIL no first picture"; cat "$tmp/err"; exit 1
fi
x0="$(field "$tmp/frame1.txt" area 2 | cut -d. -f1)"
y0="$(field "$tmp/frame1.txt" area 3 | cut -d. -f1)"
bx=$(( x0 + $(field "$tmp/frame1.txt" block 2) ))
by=$(( y0 + $(field "$tmp/frame1.txt" block 3) ))
block="$(field "$tmp/frame1.txt" block 4)"
shot first "$bx" "$by" "$block"
[ "$(pixel first $((x0 + 3)) $((y0 + 3)))" == "$(field "$tmp/frame1.txt" background 2)" ] ||
  fail "background: $(pixel first $((x0 + 3)) $((y0 + 3))) not $(field "$tmp/frame1.txt" background 2)"
[ "$(pixel first "$bx" "$by")" == "$block" ] || fail "block: $(pixel first "$bx" "$by") not $block"
[ "$(field "$tmp/frame1.txt" selection 2)" == "-1" ] || fail "a selection before any click"

xdotool mousemove --window "$window" "$bx" "$by" click 1
if ! wait_for "$tmp/frame2.txt"; then
  echo "FAIL no picture after the click"; cat "$tmp/err"; exit 1
fi
[ "$(field "$tmp/frame2.txt" selection 2)" == "0" ] || fail "the click did not select the block"
picked="$(field "$tmp/frame2.txt" block 4)"
shot second "$bx" "$by" "$picked"
[ "$(pixel second "$bx" "$by")" == "$picked" ] || fail "picked block: $(pixel second "$bx" "$by") not $picked"
r=$((16#${picked:0:2})); g=$((16#${picked:2:2})); b=$((16#${picked:4:2}))
# Shaded from (255, 155, 49): red over green over blue, in about those proportions.
{ [ "$r" -gt "$g" ] && [ "$g" -gt "$b" ] && [ $((b * 3)) -lt "$g" ]; } || fail "picked colour $picked is not the selection's orange"

kill -TERM "$pid"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || { fail "the check window exited with $code"; cat "$tmp/err"; }
[ "$failed" -eq 0 ] && echo "assembly window: passed"
exit "$failed"
