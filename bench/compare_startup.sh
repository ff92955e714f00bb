#!/usr/bin/env bash
# Times the console's launch to its first painted frame beside a one-label Qt Widgets window built
# the same way (bench_hello_window), in interleaved pairs, and prints the medians and their ratio.
# Both quit after their first paint (TOVALIA_QUIT_AFTER_FIRST_PAINT). Without a display both run
# on the offscreen platform. Run by hand:
#
#   bench/compare_startup.sh [-n PAIRS]
set -euo pipefail
pairs=10
while getopts "n:" opt; do
  case $opt in
    n) pairs=$OPTARG ;;
    *) echo "usage: $0 [-n PAIRS]" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
console=$build/runner/tovalia
hello=$build/bench/bench_hello_window
[ -x "$console" ] && [ -x "$hello" ] || { echo "build the console and the benchmarks first" >&2; exit 2; }
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
export TOVALIA_QUIT_AFTER_FIRST_PAINT=1
# A home of its own, so that no saved window frame or session changes what is shown first.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

now_ns() { date +%s%N; }
run_ms() {
  local start end
  start=$(now_ns)
  HOME=$home XDG_CONFIG_HOME=$home/.config "$@" >/dev/null 2>&1
  end=$(now_ns)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

c_times=() h_times=()
run_ms "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets >/dev/null # warm the caches
run_ms "$hello" >/dev/null
for _ in $(seq 1 "$pairs"); do
  c_times+=("$(run_ms "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets)")
  h_times+=("$(run_ms "$hello")")
done
c=$(printf '%s\n' "${c_times[@]}" | median)
h=$(printf '%s\n' "${h_times[@]}" | median)
awk -v c="$c" -v h="$h" -v n="$pairs" 'BEGIN {
  printf "first paint: console %.1f ms, hello window %.1f ms, ratio %.2f (medians of %d pairs)\n", c / 1000, h / 1000, c / h, n }'
