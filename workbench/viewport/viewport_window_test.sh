# The viewport in a real SDL2/OpenGL window: the check program shows the simulated remote's box,
# the window is captured with ImageMagick's import, and the program compares the capture with the
# frame's cached solid image. Runs under scripts/xvfb.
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
