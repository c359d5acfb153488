# The viewport in a real SDL2/OpenGL window: the check program shows the simulated remote's box,
# the window is captured with ImageMagick's import, and the program compares the capture with the
# frame's cached solid image; then xdotool drags and scrolls in it and the program checks the
# camera, the hover text and the screenshots. Runs under scripts/xvfb.
#   viewport_window_test.sh CHECK_PROGRAM
set -uo pipefail
check="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

"$check" show "$tmp" >"$tmp/out" 2>"$tmp/err" &
pid=$!
window=""
for _ in $(seq 1 400); do
  [ -z "$window" ] && window="$(xdotool search --pid "$pid" --name '^Viewport window check$' 2>/dev/null | head -n1)"
  [ -n "$window" ] && [ -s "$tmp/frame.txt" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL the check window ended early:"
    cat "$tmp/err"
    exit 1
  fi
  sleep 0.05
done
if [ -z "$window" ] || [ ! -s "$tmp/frame.txt" ]; then
  echo "FAIL no window or no frame written"
  cat "$tmp/err"
  exit 1
fi
sleep 0.3  # a few more frames on the screen
import -window "$window" ppm:- >"$tmp/shot.ppm"
[ -n "${HV_KEEP:-}" ] && cp -r "$tmp" "$HV_KEEP"
"$check" compare "$tmp" "$tmp/shot.ppm"
status=$?

# Navigation through the window system: a middle drag of 10 pixels to the right, then one wheel
# step up at a point. Each step waits for a few frames and keeps the frame's state.
settle() { sleep 0.4; cp "$tmp/state.txt" "$tmp/$1"; }
x=700
y=400
xdotool mousemove --window "$window" "$x" "$y"
settle before_drag.txt
import -window "$window" ppm:- >"$tmp/before_drag.ppm"
xdotool mousedown 2
sleep 0.2
xdotool mousemove_relative -- 10 0
sleep 0.2
xdotool mouseup 2
settle after_drag.txt
import -window "$window" ppm:- >"$tmp/after_drag.ppm"
"$check" drag-check "$tmp/before_drag.txt" "$tmp/after_drag.txt" || status=1
"$check" diff-check "$tmp/before_drag.ppm" "$tmp/after_drag.ppm" || status=1
wx=900
wy=300
xdotool mousemove --window "$window" "$wx" "$wy"
settle before_wheel.txt
xdotool click 4
settle after_wheel.txt
"$check" wheel-check "$tmp/before_wheel.txt" "$tmp/after_wheel.txt" "$wx" "$wy" || status=1
[ -n "${HV_KEEP:-}" ] && cp -r "$tmp" "$HV_KEEP"
kill -TERM "$pid"
wait "$pid"
code=$?
pid=""
if [ "$code" -ne 0 ]; then
  echo "FAIL the check window exited with $code:"
  cat "$tmp/err"
  status=1
fi
[ "$status" -eq 0 ] && echo "viewport window: passed"
exit "$status"
