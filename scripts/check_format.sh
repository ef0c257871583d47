#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it with the tree's .clang-format. With no arguments every tracked source
# and header is checked; with arguments, just those files (a change's own).
# `scripts/check_format.sh --fix [FILE...]` rewrites them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check_format.sh: clang-format is missing (scripts/setup.sh installs it)." >&2
  exit 1
fi
fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
fi
((${#files[@]})) || exit 0
if ((fix)); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" clang-format -i
  exit 0
fi
# --Werror makes every difference a failure; the messages name file and line.
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 || true)
if [[ -z "$report" ]]; then exit 0; fi
grep -E ': (error|warning):' <<<"$report" | cut -d: -f1 | sort -u | head -40 >&2 || true
echo "check_format.sh: these files differ from clang-format's form (scripts/check_format.sh --fix FILE... mends them)." >&2
exit 1
