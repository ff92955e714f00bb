#!/usr/bin/env bash
# Fails when a file under app/ includes a file of a higher layer. Layers, bottom to top: core,
# models, theme, widgets/common, widgets, pages, mobile, screens, then the library's entry files at
# the top of app/. A file may include its own layer and any lower one.
set -euo pipefail
cd "$(dirname "$0")/../app"

grep -rHn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  sed -E 's|^\./||; s|^([^:]*):([0-9]+):[^"]*"([^"]*)".*|\1 \2 \3|' |
  awk '
    function rank(path) {
      if (path ~ /^core\//) return 0
      if (path ~ /^models\//) return 1
      if (path ~ /^theme\//) return 2
      if (path ~ /^widgets\/common\//) return 3
      if (path ~ /^widgets\//) return 4
      if (path ~ /^pages\//) return 5
      if (path ~ /^mobile\//) return 6
      if (path ~ /^screens\//) return 7
      if (path ~ /\.moc$/ || path ~ /\//) return -1
      return 8
    }
    {
      target = rank($3)
      if (target >= 0 && target > rank($1)) {
        printf "%s:%s: upward include of %s\n", $1, $2, $3
        bad = 1
      }
    }
    END { exit bad }
  ' || { echo "check_layers: a file includes a file of a higher layer" >&2; exit 1; }
