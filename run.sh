#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo service on loopback and the console against it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
extra=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  extra+=(xvfb xauth)   # no display: the console runs on a virtual one
fi
ensure_packages "${extra[@]}"
build_tree

log=$(mktemp -t tovalia-demo.XXXXXX)
./build/tools/demo-service/tovalia-demo-service --sample-pictures build/sample-pictures >"$log" 2>&1 &
demo_pid=$!
trap 'kill $demo_pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
  grep -q '^ACCOUNT_SERVER=' "$log" && break
  kill -0 $demo_pid 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
server=$(sed -n 's/^ACCOUNT_SERVER=//p' "$log")
update_feed=$(sed -n 's/^UPDATE_FEED=//p' "$log")
update_key=$(sed -n 's/^UPDATE_PUBLIC_KEY=//p' "$log")
echo "Demo service: $server"
echo "Demo accounts:"
sed -n 's/^DEMO_ACCOUNT /  /p' "$log"
for _ in $(seq 1 300); do
  grep -q '^SAMPLE_PICTURES=' "$log" && break
  kill -0 $demo_pid 2>/dev/null || break
  sleep 0.1
done
pictures=$(sed -n 's/^SAMPLE_PICTURES=//p' "$log")
if [ -n "$pictures" ]; then echo "Sample pictures for rich-menu backgrounds: $pictures"; fi

console=(./build/runner/tovalia --account-server "$server" --ephemeral-secrets)
if [ -n "$update_feed" ] && [ -n "$update_key" ]; then
  # The demo's own signed update feed on loopback (its key pair is made at every start).
  console+=(--update-feed "$update_feed" --update-public-key "$update_key")
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the console on a virtual display (xvfb-run)."
  xvfb-run -a -s "-screen 0 1920x1080x24" "${console[@]}" "$@"
else
  "${console[@]}" "$@"
fi
