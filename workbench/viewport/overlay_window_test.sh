# The Circle tool's rubber band in a real SDL2/OpenGL window: the check program edits a sketch
# with a circle centre placed, xdotool moves the pointer 5 mm right of the centre, the window is
# captured with ImageMagick's import and the program checks the dashed circle and its label.
# Runs under scripts/xvfb.
#   overlay_window_test.sh CHECK_PROGRAM
set -uo pipefail
check="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

wait_for() {  # FILE: waits until the file exists while the program runs
  for _ in $(seq 1 400); do
    [ -z "$window" ] && window="$(xdotool search --pid "$pid" --name '^Overlay window check$' 2>/dev/null | head -n1)"
    [ -n "$window" ] && [ -s "$1" ] && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "FAIL the check window ended early:"
      cat "$tmp/err"
      exit 1
    fi
    sleep 0.05
  done
  echo "FAIL no window or no $(basename "$1") written"
  cat "$tmp/err"
  exit 1
}

"$check" show "$tmp" >"$tmp/out" 2>"$tmp/err" &
pid=$!
window=""
wait_for "$tmp/frame.txt"
read -r _ x y < <(grep '^pointer ' "$tmp/frame.txt")
# The warp alone reaches the window system but not the toolkit's pointer; a relative step of
# one pixel back onto the target arrives as a real motion.
xdotool mousemove --window "$window" "$(( ${x%.*} + 1 ))" "${y%.*}"
sleep 0.1
xdotool mousemove_relative -- -1 0
sleep 0.2
touch "$tmp/moved"
wait_for "$tmp/hover.txt"
sleep 0.3  # a few more frames on the screen
import -window "$window" ppm:- >"$tmp/shot.ppm"
[ -n "${HV_KEEP:-}" ] && cp -r "$tmp" "$HV_KEEP"
"$check" compare "$tmp" "$tmp/shot.ppm"
status=$?
kill -TERM "$pid"
wait "$pid"
code=$?
pid=""
if [ "$code" -ne 0 ]; then
  echo "FAIL the check window exited with $code:"
  cat "$tmp/err"
  status=1
fi
[ "$status" -eq 0 ] && echo "overlay window: passed"
exit "$status"
