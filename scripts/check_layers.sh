#!/usr/bin/env bash
# Fails when a source file includes a header of a subsystem folder above its
# own. The order of the folders is the "Layer order:" line of
# docs/design.md (the build links the libraries in that order too); a
# folder may include its own headers and those of the folders before it.
# checktool/ stands apart: it may use platform/ only. The tests of a folder
# (tests/<folder>/) follow its rule, as their program links only its
# library.
# scripts/layer_exceptions.txt lists the upward includes still to be
# removed ("file header" per line); an exception that no longer occurs
# fails too, so that the list only shrinks.
set -euo pipefail
cd "$(dirname "$0")/.."

order_line="$(grep -m1 '^Layer order:' docs/design.md || true)"
if [[ -z "$order_line" ]]; then
  echo "check_layers: no 'Layer order:' line in docs/design.md" >&2
  exit 1
fi
declare -A rank
i=0
for name in ${order_line#Layer order:}; do
  [[ "$name" == "<" ]] && continue
  rank[$name]=$i
  i=$((i + 1))
done
rank[checktool]=-1

declare -A allowed
if [[ -f scripts/layer_exceptions.txt ]]; then
  while read -r file header; do
    [[ -z "${file:-}" || "$file" == \#* ]] && continue
    allowed["$file $header"]=1
  done < scripts/layer_exceptions.txt
fi

declare -A seen
status=0
for folder in "${!rank[@]}"; do
  for dir in "$folder" "tests/$folder"; do
    [[ -d "$dir" ]] || continue
    while IFS= read -r -d '' file; do
      while IFS= read -r header; do
        target="${header%%/*}"
        # A test helper of tests/<folder>/ belongs to that folder's layer.
        if [[ "$target" == tests ]]; then
          target="${header#tests/}"
          target="${target%%/*}"
        fi
        [[ -n "${rank[$target]+x}" ]] || continue
        [[ "$target" == "$folder" ]] && continue
        if [[ "$folder" == checktool ]]; then
          [[ "$target" == platform ]] && continue
        elif ((rank[$target] < rank[$folder])) && [[ "$target" != checktool ]]; then
          continue
        fi
        if [[ -n "${allowed["$file $header"]+x}" ]]; then
          seen["$file $header"]=1
          continue
        fi
        echo "$file includes $header: $target is not below $folder" >&2
        status=1
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_0-9]*\/[^"]*\)".*/\1/p' "$file")
    done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
  done
done

for entry in "${!allowed[@]}"; do
  if [[ -z "${seen[$entry]+x}" ]]; then
    echo "scripts/layer_exceptions.txt: '$entry' no longer occurs: remove it from the list" >&2
    status=1
  fi
done
if ((status == 0)); then echo "check_layers: every include points down the layer order"; fi
exit $status
