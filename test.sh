#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# With TOVALIA_TEST_TREE=sanitized the tests are built and run once, with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh), instead of in the optimised tree.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
scripts/check_layers.sh
scripts/check_coroutine_lambdas.sh
scripts/check_moc_includes.sh
if [ "${TOVALIA_TEST_TREE:-}" = "sanitized" ]; then
  exec scripts/sanitize.sh
fi
ensure_packages
build_tree
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"
