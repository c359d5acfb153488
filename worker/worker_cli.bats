#!/usr/bin/env bats
# The worker program as a shell runs it: exact error lines, the capabilities line, the example
# job and its reply. WORKER names the built program.

setup() {
  out="$BATS_TEST_TMPDIR/out"
  err="$BATS_TEST_TMPDIR/err"
  usage='Error: "usage: halvermoss-worker <worker-id> capabilities | run | example <backend>"'
  extrude='{"kind":"extrude","width_mm":40,"height_mm":20,"depth_mm":5}'
  job='{"stamp":{"version":1,"document":"fixture","revision":1,"request":"sample","target":{"worker":"w1","evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu","backend":"cpu"},"input_sha256":"51c5d9af2528f7a0135d57906958a198b90dd744a02d923dc54c18b6d805063f"},"operation":{"kind":"extrude","width_mm":40.0,"height_mm":20.0,"depth_mm":5.0}}'
}

# worker ARGS... < input: the exit status in $code, the streams in $out and $err.
worker() {
  set +e
  "$WORKER" "$@" >"$out" 2>"$err"
  code=$?
  set -e
}

# A command error: exit 1, nothing on standard output, exactly this line on standard error.
refused() {
  [ "$code" -eq 1 ]
  [ ! -s "$out" ]
  [ "$(cat "$err")" = "$1" ]
  [ "$(wc -l <"$err")" -eq 1 ]
}

@test "usage errors" {
  worker </dev/null; refused "$usage"
  worker w1 </dev/null; refused "$usage"
  worker w1 run x </dev/null; refused "$usage"
  worker w1 RUN </dev/null; refused "$usage"
  worker w1 example </dev/null; refused "$usage"
}

@test "invalid worker ids" {
  worker 'a b' RUN </dev/null; refused 'Error: "invalid worker id"'
  worker "$(printf 'w%.0s' {1..129})" run </dev/null; refused 'Error: "invalid worker id"'
}

@test "an unknown backend leaves standard input unread" {
  fifo="$BATS_TEST_TMPDIR/fifo"
  mkfifo "$fifo"
  # Nobody writes to the pipe: reading it would block until the timeout.
  exec 5<>"$fifo"
  set +e
  timeout 10 "$WORKER" w1 example gpu <&5 >"$out" 2>"$err"
  code=$?
  set -e
  exec 5>&-
  refused 'Error: "unknown backend"'
}

@test "frames and the JSON reader" {
  head -c 8388609 /dev/zero | tr '\0' ' ' >"$BATS_TEST_TMPDIR/big"
  worker w1 run <"$BATS_TEST_TMPDIR/big"; refused 'Error: "frame too large"'
  worker w1 run </dev/null; refused 'Error: "EOF while parsing a value at line 1 column 0"'
  printf '%s\n{}' "$job" >"$BATS_TEST_TMPDIR/two"
  worker w1 run <"$BATS_TEST_TMPDIR/two"; refused 'Error: "trailing characters at line 2 column 1"'
  worker w1 run <&-; refused 'Error: "bad file descriptor"'
  echo '{"kind":"extrude","width_mm":0,"height_mm":20,"depth_mm":5}' >"$BATS_TEST_TMPDIR/zero"
  worker w1 example cpu <"$BATS_TEST_TMPDIR/zero"; refused 'Error: "Bounds"'
  echo '{"kind":"extrude","width_mm":"x"}' >"$BATS_TEST_TMPDIR/text"
  worker w1 example cpu <"$BATS_TEST_TMPDIR/text"
  refused 'Error: "invalid type: string \"x\", expected f64"'
}

@test "a failed write of standard output" {
  set +e
  "$WORKER" w1 capabilities >/dev/full 2>"$err"
  code=$?
  set -e
  [ "$code" -eq 1 ]
  [ ! -s "$err" ]
}

@test "the capabilities line" {
  worker w1 capabilities <<<"waiting input"
  [ "$code" -eq 0 ]
  [ ! -s "$err" ]
  [ "$(wc -c <"$out")" -eq 1210 ]
  [ "$(wc -l <"$out")" -eq 1 ]
  line="$(cat "$out")"
  [[ "$line" == '{"curve_prism":{"backends":["cpu"],"chord_nm":5000,"measurement":"arc-prism-q384-atan192-v1","schema":"resolved-prism-half-nm-v1","units":"nm","xy_units":"half_nm"},"evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",'* ]]
  [[ "$line" == *'"version":1,"worker":"w1"}' ]]
  [ "$(jq -cS . <"$out")" = "$line" ]
  [ "$(grep -o chord_nm "$out" | wc -l)" -eq 9 ]
  [ "$(grep -o backends "$out" | wc -l)" -eq 11 ]
  [ "$(jq -c '.preview.devices[0]' <"$out")" = '{"api":"C++","backend":"cpu","driver":"","name":"x86_64-linux-gnu","vendor":"native"}' ]
  "$WORKER" w1 capabilities >"$BATS_TEST_TMPDIR/again" </dev/null
  cmp "$out" "$BATS_TEST_TMPDIR/again"
}

@test "the example job and its reply" {
  worker w1 example cpu <<<"$extrude"
  [ "$code" -eq 0 ]
  [ ! -s "$err" ]
  [ "$(cat "$out")" = "$job" ]
  expected="$(python3 -c 'import hashlib, struct; print(hashlib.sha256(b"hv1/extrude/mm" + struct.pack("<3d", 40, 20, 5)).hexdigest())')"
  [ "$(jq -r .stamp.input_sha256 <"$out")" = "$expected" ]
  cp "$out" "$BATS_TEST_TMPDIR/job"
  worker w1 run <"$BATS_TEST_TMPDIR/job"
  [ "$code" -eq 0 ]
  [ ! -s "$err" ]
  stamp="${job%,\"operation\":*}"
  [ "$(cat "$out")" = "$stamp"',"outcome":{"Ok":{"kind":"prism","size_mm":[40.0,20.0,5.0],"volume_mm3":4000.0}}}' ]
  worker w1 example amd <<<"$extrude"
  [ "$(jq -c .stamp.target <"$out")" = '{"worker":"w1","evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu","backend":"amd"}' ]
}

# answer FILE: the reply line of the job made from testdata/FILE, in $out.
answer() {
  "$WORKER" w1 example cpu <"$BATS_TEST_DIRNAME/testdata/$1" >"$BATS_TEST_TMPDIR/job"
  worker w1 run <"$BATS_TEST_TMPDIR/job"
  [ "$code" -eq 0 ]
  [ ! -s "$err" ]
}

@test "the pocket fixture is capped" {
  answer pocket.json
  [[ "$(jq -c .outcome "$out")" == '{"Ok":{"kind":"pocket","volume":{"polygon_twice_nm3":[3735027712,902409669,54,0],"diameter_squared_depth_nm3":[1651507200,3363644721,4294967295,4294967295]},"caps":['* ]]
  [ "$(jq '.outcome.Ok.caps | length' "$out")" -eq 3 ]
  # The stamp comes back as the job carried it.
  [ "$(jq -c .stamp "$out")" = "$(jq -c .stamp "$BATS_TEST_TMPDIR/job")" ]
}

@test "every capped family answers" {
  for family in profile profile_many stock curve_prism profile_round profile_v2; do
    answer "$family.json"
    [ "$(jq -r '.outcome.Ok.kind' "$out")" = "$family" ] || { echo "$family: $(head -c 300 "$out")"; false; }
  done
}

@test "no family the capabilities list is unsupported for cpu" {
  "$WORKER" w1 capabilities </dev/null >"$BATS_TEST_TMPDIR/caps"
  families="$(jq -r 'to_entries[] | select(.value | type == "object") | .key' "$BATS_TEST_TMPDIR/caps")"
  [ "$(wc -w <<<"$families")" -eq 12 ]
  for family in $families; do
    answer "$family.json"
    [ "$(jq -c '.outcome | keys' "$out")" = '["Ok"]' ] || { echo "$family: $(head -c 300 "$out")"; false; }
  done
}
