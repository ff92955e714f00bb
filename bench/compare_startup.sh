#!/usr/bin/env bash
# Times the console's launch to its first painted frame beside a one-label Qt Widgets window built
# the same way (bench_hello_window), in interleaved pairs, and prints the medians and their ratio.
# A second floor, the same window showing one Chinese line in the console's fonts
# (bench_hello_cjk_window), runs in the same rounds and says how much of the gap those fonts are.
# All quit after their first paint (TOVALIA_QUIT_AFTER_FIRST_PAINT) and print the moment that
# frame was flushed; the first lines time the launch to it, the last to the end of the process
# (the quit included). Without a display all run on the offscreen platform. Run by hand:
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
fonts=$build/bench/bench_hello_cjk_window
[ -x "$console" ] && [ -x "$hello" ] && [ -x "$fonts" ] || { echo "build the console and the benchmarks first" >&2; exit 2; }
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

c_frame=() c_end=() h_frame=() h_end=() f_frame=()
run_us "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets >/dev/null # warm the caches
run_us "$hello" >/dev/null
run_us "$fonts" >/dev/null
for _ in $(seq 1 "$pairs"); do
  read -r f e < <(run_us "$console" --account-server http://127.0.0.1:9 --ephemeral-secrets)
  c_frame+=("$f") c_end+=("$e")
  read -r f e < <(run_us "$hello")
  h_frame+=("$f") h_end+=("$e")
  read -r f _ < <(run_us "$fonts")
  f_frame+=("$f")
done
# report WHAT CONSOLE-NAME FLOOR-NAME CONSOLE-TIMES... FLOOR-TIMES...
report() {
  local c h
  c=$(printf '%s\n' "${@:4:$pairs}" | median)
  h=$(printf '%s\n' "${@:4+$pairs:$pairs}" | median)
  awk -v what="$1" -v cn="$2" -v hn="$3" -v c="$c" -v h="$h" -v n="$pairs" 'BEGIN {
    printf "%s: %s %.1f ms, %s %.1f ms, ratio %.2f (medians of %d pairs)\n", what, cn, c / 1000, hn, h / 1000, c / h, n }'
}
report "first paint" console "hello window" "${c_frame[@]}" "${h_frame[@]}"
report "first paint" console "hello window in the console's Chinese fonts" "${c_frame[@]}" "${f_frame[@]}"
report "  the fonts" "Chinese hello" "hello window" "${f_frame[@]}" "${h_frame[@]}"
report "to exit    " console "hello window" "${c_end[@]}" "${h_end[@]}"
