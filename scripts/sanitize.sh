#!/usr/bin/env bash
# Builds every test program with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs them. Any report fails the run: undefined behaviour stops the test at once,
# and leaks are reported when a test program ends.
# Usage: scripts/sanitize.sh [--jobs N] [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = "--jobs" ]; then
  jobs=$2
  shift 2
fi

ensure_packages
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# The build type's own flags are replaced so that they do not bring -O2 -DNDEBUG back. Line tables
# (-g1) are all a report needs to name the file and line, and they keep the tree to a fraction of
# what full debug information takes on disk. The non-GUI library and the test fakes are shared
# libraries here: linked statically, every test program would carry its own instrumented copy of
# them (some 50 MB each).
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DTOVALIA_TEST_COMPILE_OPTIONS="-O0;-g1" \
  -DTOVALIA_CORE_LINKAGE=SHARED \
  >/dev/null
# Everything: the test programs, the demo service they reach, the console and the benchmarks (so
# that a run of this alone shows that all of it builds).
cmake --build build-asan --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" "$@"
