#!/usr/bin/env bash
# Runs scripts/check_layers.sh on small trees of its own: a tree that keeps
# to its folder table passes; an include of a folder outside the row (or,
# in the tests, outside the closure), a stale exception, a cycle and a row
# naming an unknown folder each fail with their message.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree whose folder table is: a uses nothing, b uses a, c uses b.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{docs,scripts,a,b,c,tests/b,tests/c}
  cd "$work/tree"
  cat > docs/design.md <<'EOF'
# Design

Folder table (a row per folder: the folders its code may include):

| folder | uses |
|---|---|
| a | |
| b | a |
| c | b |

Text after the table.
EOF
  : > scripts/layer_exceptions.txt
  printf '#pragma once\n' > a/y.h
  printf '#include "a/y.h"\n' > b/x.h
  printf '#include "b/x.h"\n#include "a/y.h"\n' > b/x.cpp
  printf '#include "b/x.h"\n#include <vector>\n' > c/z.cpp
  printf '#pragma once\n#include "b/x.h"\n' > tests/b/helper.h
  # The tests of c may use c's closure, test helpers of b included.
  printf '#include "a/y.h"\n#include "tests/b/helper.h"\n#include "tests/support/temp_folder.h"\n' > tests/c/t.cpp
}

# expect NAME pass|fail [TEXT]: runs the check on the tree; a failure must
# name TEXT.
expect() {
  local name="$1" want="$2" text="${3:-}" out status=0
  out="$(bash "$check" "$work/tree" 2>&1)" || status=$?
  if [[ "$want" == pass && $status -ne 0 ]] || [[ "$want" == fail && $status -eq 0 ]]; then
    echo "check_layers_test: $name: expected the check to $want; it said:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  elif [[ -n "$text" && "$out" != *"$text"* ]]; then
    echo "check_layers_test: $name: the output does not name '$text':" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

make_tree
expect "a tree that keeps to its table" pass

make_tree
printf '#include "c/z.h"\n' > a/planted.cpp
expect "a planted include of a folder outside the row" fail "a/planted.cpp includes c/z.h: c is not in the row of a"

make_tree
printf '#include "a/y.h"\n' > c/direct.cpp
expect "an include of the closure that is not in the row" fail "c/direct.cpp includes a/y.h: a is not in the row of c"

make_tree
printf '#include "c/z.h"\n' > tests/b/t.cpp
expect "a test include outside the closure" fail "tests/b/t.cpp includes c/z.h: c is not in the closure of b"

make_tree
printf '#include "c/z.h"\n' > a/planted.cpp
echo "a/planted.cpp c/z.h" > scripts/layer_exceptions.txt
expect "a listed exception" pass

make_tree
echo "a/gone.cpp c/z.h" > scripts/layer_exceptions.txt
expect "a stale exception" fail "'a/gone.cpp c/z.h' no longer occurs"

make_tree
sed -i 's/^| a | |$/| a | c |/' docs/design.md
expect "a cycle" fail "cycle"

make_tree
sed -i 's/^| c | b |$/| c | b, d |/' docs/design.md
expect "a row naming an unknown folder" fail "names d, which has no row"

if ((failures > 0)); then exit 1; fi
echo "check_layers_test: every case behaved"
