#!/usr/bin/env bash
# Builds the reply fuzz target with clang's libFuzzer (plus AddressSanitizer and UBSan) into
# build-fuzz/ and runs it on its corpus for a while. Not part of ./test.sh.
#
#   scripts/fuzz.sh [seconds]      default 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out/corpus"
cp -n tests/fuzz/corpus/replies/* "$out/corpus/" 2>/dev/null || true
# One object of 80,000 members (about 870 KB), generated rather than kept in the tree.
[ -f "$out/corpus/wide-object.json" ] || python3 -c '
import sys
sys.stdout.write("{" + ",".join("\"m%05d\":%d" % (i, i % 10) for i in range(80000)) + "}")' >"$out/corpus/wide-object.json"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fPIC -Iapp)
read -r -a qt <<<"$(pkg-config --cflags --libs Qt6Core)"
clang++ "${flags[@]}" tests/fuzz/fuzz_replies.cpp app/core/json.cpp app/core/account_models.cpp \
    app/core/workspace_models.cpp app/core/deploy_models.cpp app/core/record_readers.cpp "${qt[@]}" -o "$out/fuzz_replies"
"$out/fuzz_replies" -max_total_time="$seconds" -max_len=1100000 -rss_limit_mb=2048 "$out/corpus"
