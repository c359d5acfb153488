# Shared by the workbench's shell tests; sourced after `wb` (the program) is set. Makes `tmp`
# (removed on exit, together with a program still running) and the counters, and defines:
#   check NAME EXPECTED ACTUAL   counts a pass or prints the difference
#   matches NAME REGEX TEXT      the same, passing when the whole text matches the extended regex
#   start ARGS...                the workbench in the background; waits for its window, found by
#                                process id and title (other tests may show windows of the same
#                                title on a display), and sets pid and window
#   stop                         SIGTERM (the toolkit's quit request), SIGKILL after 10 s; sets
#                                code, out and err
#   pixel X,Y                    the colour of $tmp/shot.png at (X, Y), six lower-case hex digits
#   wait_first_frame             captures $tmp/shot.png until the title bar's colour shows (10 s)
#   holds WxH+X+Y COLOUR TOL     "yes" when some pixel of that area of $tmp/shot.png lies within
#                                TOL of the colour in each channel, else "no"
#   wait_for_colour AREA COLOUR TOL  captures $tmp/shot.png until `holds` says yes (10 s)
#   require_display              ends the test with a failure when no X display is set
#   line N                       line N of $tmp/out (the output of the last run)
# The leak check at exit runs without reading thread-local storage as roots: the sanitizer's
# walk of the main thread's dynamic TLS list crashes on a stale entry the OpenGL driver leaves
# behind ("Tracer caught signal 11"), a fault of the checker, not of the program.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
passed=0
failed=0

line() { sed -n "$1p" "$tmp/out"; }

check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

matches() {
  if [[ "$3" =~ ^$2$ ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  pattern: %s\n  actual:  %s\n' "$1" "$2" "$3"
  fi
}

start() {
  "$wb" "$@" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  for _ in $(seq 1 200); do
    window="$(xdotool search --pid "$pid" --name '^Halvermoss workbench$' 2>/dev/null | head -n1)"
    [ -n "$window" ] && return 0
    sleep 0.05
  done
  return 1
}

stop() {
  kill -TERM "$pid"
  # A window that holds the close (a question still open) is killed after 10 s, so a failing
  # test ends instead of waiting for its time limit.
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  wait "$pid"
  code=$?
  pid=""
  out="$(cat "$tmp/out")"
  err="$(cat "$tmp/err")"
}

wait_first_frame() {
  for _ in $(seq 1 100); do
    import -window "$window" "$tmp/shot.png"
    [ "$(pixel 3,2)" == e7eaef ] && return 0
    sleep 0.1
  done
  return 1
}

pixel() { convert "$tmp/shot.png" -format "%[hex:p{$1}]" info: | cut -c1-6 | tr 'A-F' 'a-f'; }

require_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL no display: run the tests through scripts/xvfb"
    exit 1
  fi
}

# "yes" when some pixel of the area WxH+X+Y of the capture lies within TOL of the colour in each
# channel.
holds() {
  local geometry="$1" colour="$2" tol="$3"
  local r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
  convert "$tmp/shot.png" -crop "$geometry" +repage -depth 8 txt:- |
    awk -v r="$r" -v g="$g" -v b="$b" -v t="$tol" '
      NR > 1 {
        v = $2
        gsub(/[^0-9,]/, "", v)
        split(v, c, ",")
        pr = c[1] + 0; pg = c[2] + 0; pb = c[3] + 0
        if (pr - r <= t && r - pr <= t && pg - g <= t && g - pg <= t && pb - b <= t && b - pb <= t) { found = 1; exit }
      }
      END { print (found ? "yes" : "no") }'
}

# Captures the window until the area holds the colour (10 s).
wait_for_colour() {
  for _ in $(seq 1 100); do
    import -window "$window" "$tmp/shot.png"
    [ "$(holds "$@")" == yes ] && return 0
    sleep 0.1
  done
  return 1
}
