#!/usr/bin/env bash
# Fails on a source under app/ whose header declares a meta-object (Q_OBJECT, Q_GADGET,
# Q_NAMESPACE) and that does not include the header's "moc_<name>.cpp" itself. Included, the moc
# code compiles with its own source, spread over the build's jobs; left out, AUTOMOC gathers it
# into one translation unit per library that every change to such a header recompiles whole.
#
# Usage: scripts/check_moc_includes.sh   (prints the sources to mend, with the line to add)
set -euo pipefail
cd "$(dirname "$0")/.."

missing=0
while IFS= read -r header; do
  source="${header%.h}.cpp"
  [ -f "$source" ] || continue
  name=$(basename "${header%.h}")
  if ! grep -q "^#include \"moc_${name}.cpp\"" "$source"; then
    echo "$source: add #include \"moc_${name}.cpp\" at its end"
    missing=1
  fi
done < <(grep -rlE --include='*.h' '^\s*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)\b' app | sort)

if [ "$missing" -ne 0 ]; then
  echo "check_moc_includes: the sources above leave their moc code to the library's gathered unit" >&2
  exit 1
fi
