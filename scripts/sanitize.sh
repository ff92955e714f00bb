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

# Every test program, the widget tests included (offscreen), in batches by the folder they test,
# and first the demo service, whose fakes serve every test. A sanitized test program carries its
# own instrumented copy of the library code it links, some 50 MB each: a batch is built, run and
# removed before the next, so that the disk holds one batch at a time.
batches=()
while IFS= read -r dir; do
  batches+=("$dir")
done < <(find tests -name 'tst_*.cpp' -printf '%h\n' | sort -u)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# The build type's own flags are replaced so that they do not bring -O2 -DNDEBUG back. Line tables
# (-g1) are all a report needs to name the file and line, and they keep the tree to a fraction of
# what full debug information takes on disk.
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DTOVALIA_TEST_COMPILE_OPTIONS="-O0;-g1" \
  >/dev/null
cmake --build build-asan --parallel "$jobs" --target tovalia-demo-service

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for dir in "${batches[@]}"; do
  names=()
  while IFS= read -r src; do
    names+=("$(basename "$src" .cpp)")
  done < <(find "$dir" -maxdepth 1 -name 'tst_*.cpp' | sort)
  echo "== ${dir#tests/}: ${#names[@]} test programs"
  cmake --build build-asan --parallel "$jobs" --target "${names[@]}"
  pattern="^($(IFS='|'; echo "${names[*]}"))\$"
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -R "$pattern" "$@"
  for name in "${names[@]}"; do
    rm -f "build-asan/tests/$name"
  done
done
