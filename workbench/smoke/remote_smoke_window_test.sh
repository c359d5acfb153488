#!/usr/bin/env bash
# --smoke-remote in the real window under the test's X display (scripts/xvfb), against the
# loopback OpenSSH server of the client's sshd fixture with the built worker as the remote
# worker: the round trip and the logins it makes, the same account root a second time, and a
# remote worker path that does not exist. The run logs in with its own key (smoke_key), so that
# its logins can be counted in the server's log while other tests use the server.
# Usage: remote_smoke_window_test.sh PATH-TO-halvermoss-workbench PATH-TO-halvermoss-worker
#        SSHD-FIXTURE-DIR
set -uo pipefail
wb="$(readlink -f "$1")"
worker="$(readlink -f "$2")"
fixture="$3"
# shellcheck source=workbench/window_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../window_test_lib.sh"
require_display

port="$(cat "$fixture/port")"
account="$(cat "$fixture/user")"
identity="$fixture/smoke_key"
known_hosts="$fixture/known_hosts"
key="SHA256:$(cat "$fixture/smoke_key.sha256")"
logins() { grep -F "Accepted publickey for $account " "$fixture/sshd.log" | grep -cF "$key"; }

# run REMOTE-WORKER-PATH ACCOUNT-ROOT: the run's output in $tmp/out, its exit code in $code.
run() {
  "$wb" --smoke-remote --remote-ssh /usr/bin/ssh --remote-host 127.0.0.1 --remote-port "$port" \
    --remote-account "$account" --remote-identity "$identity" --remote-known-hosts "$known_hosts" \
    --remote-worker-path "$1" --remote-worker-id remote-1 --worker "$worker" --account-root "$2" \
    >"$tmp/out" 2>"$tmp/err"
  code=$?
}
# Nothing of the endpoint in the output but the account inside the run's own words: the host,
# and the identity, known-hosts and remote worker paths.
no_endpoint_texts() {
  local name="$1" text
  for text in 127.0.0.1 "$identity" "$known_hosts" "$worker"; do
    check "$name: no $text" "" "$(grep -F -- "$text" "$tmp/out")"
  done
}

n='[0-9]+'
evaluator='hv-0\.1\.0-x86_64-linux-gnu-[0-9a-f]{16}-cpu'
before="$(logins)"
run "$worker" "$tmp/account-1"
check "round trip: exit" 0 "$code"
matches "approval notice" "smoke-remote: running this flag is the operator's explicit approval .*" "$(line 1)"
matches "local rebuild" "smoke: fixture A locally: 8,000 mm³ at revision $n from the local worker" "$(line 2)"
matches "connected" "smoke: connected to the configured endpoint with one request: worker remote-1, backend CPU, evaluator $evaluator" "$(line 3)"
matches "details" "smoke: details shown: part ID D-[^ ]+, request \([^)]*\), job revision \([^)]*\), content revision $n \(not sent\), pinned target remote-1 · [^ ]+ · $evaluator, input digest [0-9a-f]{12}, 40 mm × 20 mm × 10 mm" "$(line 4)"
check "first use" "smoke: first use: the account was asked once; answered \"Allow remote compute\" in the isolated account root" "$(line 5)"
matches "remote result" "smoke: remote result accepted: 8,000 mm³ at revision $n \(job revision $n\), answered by the configured endpoint, evaluator $evaluator, one request" "$(line 6)"
matches "local edit" "smoke: edit to 15 mm rebuilt locally: 12,000 mm³ at revision $n, no remote request" "$(line 7)"
check "second rebuild" "smoke: second remote rebuild: allowed for the account, queued without asking" "$(line 8)"
matches "second result" "smoke: remote result accepted: 12,000 mm³ at revision $n \(job revision $n\), answered by the configured endpoint, evaluator $evaluator, one request" "$(line 9)"
check "passed" "smoke: remote round trip passed" "$(line 10)"
matches "verdict" "smoke: PASS after $n painted frames and $n logic passes" "$(line 11)"
check "nothing more" 11 "$(wc -l <"$tmp/out")"
check "three logins: the probe and two jobs" 3 "$(($(logins) - before))"
no_endpoint_texts "round trip"

# The same account root again: it holds the choice, so the run stops before any job.
before="$(logins)"
run "$worker" "$tmp/account-1"
check "same root: exit" 1 "$code"
check "same root: the failure" \
  "smoke: FAILED: the isolated account root already holds a choice (Remote compute: allowed): give a new folder with --account-root" \
  "$(grep '^smoke: FAILED' "$tmp/out")"
check "same root: the probe alone logged in" 1 "$(($(logins) - before))"

# A remote worker path that does not exist: Connect fails, and the failure names nothing of the
# endpoint.
run "/nonexistent/halvermoss-worker" "$tmp/account-2"
check "no remote worker: exit" 1 "$code"
matches "no remote worker: the failure" "smoke: FAILED: Connect failed: .+" "$(grep '^smoke: FAILED' "$tmp/out")"
check "no remote worker: stops at Connect" 3 "$(grep -c '^smoke: ' "$tmp/out")"
check "no remote worker: no account name" "" "$(grep '^smoke: FAILED' "$tmp/out" | grep -F -- "$account@")"
check "no remote worker: no path" "" "$(grep -F -- /nonexistent "$tmp/out")"
no_endpoint_texts "no remote worker"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
