#!/usr/bin/env bash
# Two copies on one machine, both pointed at the test relay on loopback, each
# with its own profile in a scratch folder under the build folder (the user's
# own profiles are not touched). Ends the relay and both copies on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
port="${LUMOTH_PAIR_PORT:-4318}"
config="$(realpath -m "$build/pair/config")"

for profile in qa-a qa-b; do
  mkdir -p "$config/app.lumoth.desktop/$profile"
  printf '{"server":"http://127.0.0.1:%s","hidden":false,"opacity":1.0,"interactive":true}' "$port" \
    >"$config/app.lumoth.desktop/$profile/settings.json"
done

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT INT TERM
node tools/test-relay.mjs --port "$port" &
pids+=($!)
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
for profile in qa-a qa-b; do
  XDG_CONFIG_HOME="$config" "$build/lumoth" --profile "$profile" &
  pids+=($!)
done
echo "Two copies (qa-a, qa-b) on the test relay at http://127.0.0.1:$port; pair them in either panel. Ctrl+C ends all three."
wait -n "${pids[@]:1}" || true
