#!/usr/bin/env bash
# Times the console's launch to its first painted frame beside a one-label Qt Widgets window built
# the same way (bench_hello_window), in interleaved pairs, and prints the medians and their ratio.
# Both quit after their first paint (TOVALIA_QUIT_AFTER_FIRST_PAINT) and print the moment that
# frame was flushed; the first line times the launch to it, the second to the end of the process
# (the quit included). Without a display both run on the offscreen platform. Run by hand:
#
#   bench/compare_startup.sh [-n PAIRS] [-b BUILD_DIR]
set -euo pipefail
pairs=10
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
while getopts "n:b:" opt; do
  case $opt in
    n) pairs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-n PAIRS] [-b BUILD_DIR]" >&2; exit 2 ;;
  esac
done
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

now_us() { local t=$EPOCHREALTIME; echo "${t/[.,]/}"; }
# Prints "µs to the first frame, µs to the end" of one launch of "$@".
run_us() {
  local start out end frame
  start=$(now_us)
  out=$(HOME=$home XDG_CONFIG_HOME=$home/.config "$@" 2>/dev/null || true)
  end=$(now_us)
  frame=$(sed -n 's/^first frame at \([0-9]*\)$/\1/p' <<<"$out" | head -n 1)
  [ -n "$frame" ] || { echo "$1 printed no first frame" >&2; exit 1; }
  echo "$((frame - start)) $((end - start))"
}
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

c_frame=() c_end=() h_frame=() h_end=()
run_us "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets >/dev/null # warm the caches
run_us "$hello" >/dev/null
for _ in $(seq 1 "$pairs"); do
  read -r f e < <(run_us "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets)
  c_frame+=("$f") c_end+=("$e")
  read -r f e < <(run_us "$hello")
  h_frame+=("$f") h_end+=("$e")
done
report() {
  local c h
  c=$(printf '%s\n' "${@:3:$pairs}" | median)
  h=$(printf '%s\n' "${@:3+$pairs:$pairs}" | median)
  awk -v what="$1" -v c="$c" -v h="$h" -v n="$2" 'BEGIN {
    printf "%s: console %.1f ms, hello window %.1f ms, ratio %.2f (medians of %d pairs)\n", what, c / 1000, h / 1000, c / h, n }'
}
report "first paint" "$pairs" "${c_frame[@]}" "${h_frame[@]}"
report "to exit    " "$pairs" "${c_end[@]}" "${h_end[@]}"
