#!/usr/bin/env bash
# Checks the include rules of app/ and fails on the first file that breaks one.
#
# Layers, bottom to top: core, models, theme, widgets/common, widgets, pages, mobile, screens, then
# the library's entry files at the top of app/. A file may include its own layer and any lower one.
#
# Features: inside a layer, a folder per feature (models/booking/, widgets/inbox/, pages/ai/, ...).
# A file of a feature may include its own feature, what sits at a layer's top (shared by every
# feature: models/*.h, widgets/common/, ...) and the features the table below lets it use. Shared
# files (a layer's top in core, models, theme and widgets/common) include no feature at all; the
# composing files (pages/, mobile/ and screens/ at their top, and the workspace scope, which owns
# every feature's stores of one shop) may include any. A feature's page may also host the views of
# the features its row in the second table names (the bookings page shows the catalogue's and the
# schedule's tabs, though booking itself uses neither; the customers page shows the broadcasts).
set -euo pipefail
cd "$(dirname "$0")/../app"

# feature: the features it may use, in every layer.
features='
ai: shell
booking: broadcast customer shell staff
broadcast: customer richmenu
catalogue: booking schedule staff
customer: inbox shell
dashboard: ai shell
inbox: ai booking customer shell staff
members: booking
reports: booking shell
richmenu: shell
schedule: booking broadcast
settings: ai booking catalogue shell staff
setup: shell
shell:
staff: booking catalogue customer
today: booking inbox
'

# feature: the features whose views its page in pages/ hosts.
hosts='
booking: catalogue schedule
customer: broadcast
'

grep -rHn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  sed -E 's|^\./||; s|^([^:]*):([0-9]+):[^"]*"([^"]*)".*|\1 \2 \3|' |
  awk -v table="$features" -v hosted="$hosts" '
    BEGIN {
      n = split(hosted, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] !~ /:/) continue
        split(lines[i], kv, ":")
        m = split(kv[2], uses, " ")
        for (j = 1; j <= m; j++) hosts[kv[1] "/" uses[j]] = 1
      }
      n = split(table, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] !~ /:/) continue
        split(lines[i], kv, ":")
        known[kv[1]] = 1
        m = split(kv[2], uses, " ")
        for (j = 1; j <= m; j++) allowed[kv[1] "/" uses[j]] = 1
      }
    }
    function rank(path) {
      if (path ~ /^core\//) return 0
      if (path ~ /^models\//) return 1
      if (path ~ /^theme\//) return 2
      if (path ~ /^widgets\/common\//) return 3
      if (path ~ /^widgets\//) return 4
      if (path ~ /^pages\//) return 5
      if (path ~ /^mobile\//) return 6
      if (path ~ /^screens\//) return 7
      if (path ~ /\.moc$/ || path ~ /^moc_[^\/]*\.cpp$/ || path ~ /\//) return -1
      return 8
    }
    # The feature folder a path lies in ("" at a layer top and in widgets/common).
    function feature(path,  parts, k) {
      k = split(path, parts, "/")
      if (k < 3 || parts[2] == "common") return ""
      return parts[2]
    }
    function composing(path) {
      return path ~ /^(pages|mobile|screens)\/[^\/]*$/ || path ~ /^models\/workspace_scope\./ || path !~ /\//
    }
    {
      from = $1; line = $2; to = $3
      target = rank(to)
      if (target < 0) next
      if (target > rank(from)) {
        printf "%s:%s: upward include of %s\n", from, line, to
        bad = 1
      }
      f = feature(from); t = feature(to)
      if (f != "" && !(f in known)) {
        printf "%s:%s: feature \"%s\" is not in the table of scripts/check_layers.sh\n", from, line, f
        bad = 1
      }
      if (t == "" || t == f) next
      if (f == "" && !composing(from)) {
        printf "%s:%s: a shared file includes the %s feature (%s)\n", from, line, t, to
        bad = 1
      } else if (f != "" && !((f "/" t) in allowed) && !(from ~ /^pages\// && (f "/" t) in hosts)) {
        printf "%s:%s: the %s feature may not include the %s feature (%s)\n", from, line, f, t, to
        bad = 1
      }
    }
    END { exit bad }
  ' || { echo "check_layers: an include breaks the layer order or the feature table" >&2; exit 1; }

# No include cycles: a file and its header count as one unit (a.cpp including b.h while b.cpp
# includes a.h is a cycle too).
grep -rHn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  sed -E 's|^\./||; s|^([^:]*):[0-9]+:[^"]*"([^"]*)".*|\1 \2|' |
  awk '
    function unit(p) { sub(/\.(h|cpp)$/, "", p); return p }
    $2 ~ /\.h$/ && $2 ~ /\// {
      a = unit($1); b = unit($2)
      if (a != b && !((a, b) in edge)) { edge[a, b] = 1; out[a] = out[a] " " b; nodes[a] = 1; nodes[b] = 1 }
    }
    # Iterative depth-first search; a grey node met again closes a cycle.
    function visit(start,   top, node, rest, next1) {
      top = 1; stack[1] = start; pending[1] = out[start]; colour[start] = 1; path[1] = start
      while (top > 0) {
        node = stack[top]; rest = pending[top]
        if (rest == "") { colour[node] = 2; top--; continue }
        sub(/^ +/, "", rest)
        next1 = rest; sub(/ .*$/, "", next1)
        rest = substr(rest, length(next1) + 1); pending[top] = rest
        if (colour[next1] == 1) {
          msg = next1
          for (k = top; k >= 1 && stack[k] != next1; k--) msg = stack[k] " -> " msg
          print "include cycle: " next1 " -> " msg
          found = 1
        } else if (colour[next1] == 0) {
          colour[next1] = 1; top++; stack[top] = next1; pending[top] = out[next1]
        }
      }
    }
    END {
      for (n in nodes) colour[n] = 0
      for (n in nodes) if (colour[n] == 0) visit(n)
      exit found
    }
  ' || { echo "check_layers: the files above include each other in a circle" >&2; exit 1; }
