#!/usr/bin/env bash
# Fails when a source file includes a header of a folder it may not use.
# The folders and what each may use are the folder table of
# docs/design.md (the build links the libraries by the same table): a
# folder's code may include its own headers and those of the folders of
# its row; the tests of a folder (tests/<folder>/) may include its
# closure (its row, their rows, and so on), since their program links the
# folder's library and so everything it uses. The table itself must name
# existing folders only and hold no cycle.
# scripts/layer_exceptions.txt lists the includes outside the table still
# to be removed ("file header" per line); an exception that no longer
# occurs fails too, so that the list only shrinks.
#
# Usage: check_layers.sh [ROOT] (ROOT: the tree to check, by default this
# repository).
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# The rows of the table: the "| folder | uses |" lines that follow the
# line starting "Folder table".
table="$(awk '/^Folder table/ { found = 1; next }
              found && /^\|/ { rows = 1; print; next }
              found && rows { exit }' docs/design.md 2>/dev/null || true)"
declare -A uses
folders=()
while IFS= read -r row; do
  [[ "$row" =~ ^\|\ *([a-z_0-9]+)\ *\|([^|]*)\|$ ]] || continue
  name="${BASH_REMATCH[1]}"
  [[ "$name" == folder ]] && continue
  folders+=("$name")
  uses[$name]="$(echo "${BASH_REMATCH[2]}" | tr ',' ' ' | xargs)"
done <<<"$table"
if ((${#folders[@]} == 0)); then
  echo "check_layers: no folder table in docs/design.md" >&2
  exit 1
fi

status=0
for folder in "${folders[@]}"; do
  if [[ ! -d "$folder" ]]; then
    echo "check_layers: the table names $folder, which is no folder" >&2
    status=1
  fi
  for use in ${uses[$folder]}; do
    if [[ -z "${uses[$use]+x}" ]]; then
      echo "check_layers: the row of $folder names $use, which has no row" >&2
      status=1
    fi
  done
done
((status == 0)) || exit 1

# The closure of each folder: what its row uses, repeated until nothing is
# added. A folder in its own closure is a cycle.
declare -A closure
for folder in "${folders[@]}"; do
  declare -A reached=()
  pending=(${uses[$folder]})
  while ((${#pending[@]} > 0)); do
    next="${pending[0]}"
    pending=("${pending[@]:1}")
    [[ -n "${reached[$next]+x}" ]] && continue
    reached[$next]=1
    pending+=(${uses[$next]})
  done
  if [[ -n "${reached[$folder]+x}" ]]; then
    echo "check_layers: the table has a cycle through $folder" >&2
    status=1
  fi
  closure[$folder]="${!reached[*]}"
  unset reached
done
((status == 0)) || exit 1

declare -A allowed
if [[ -f scripts/layer_exceptions.txt ]]; then
  while read -r file header; do
    [[ -z "${file:-}" || "$file" == \#* ]] && continue
    allowed["$file $header"]=1
  done < scripts/layer_exceptions.txt
fi

# Whether the word $1 is in the list $2.
in_list() {
  local word
  for word in $2; do [[ "$word" == "$1" ]] && return 0; done
  return 1
}

declare -A seen
for folder in "${folders[@]}"; do
  for dir in "$folder" "tests/$folder"; do
    [[ -d "$dir" ]] || continue
    if [[ "$dir" == tests/* ]]; then
      may="${closure[$folder]}"
      what="the closure"
    else
      may="${uses[$folder]}"
      what="the row"
    fi
    while IFS= read -r -d '' file; do
      while IFS= read -r header; do
        target="${header%%/*}"
        # A test helper of tests/<folder>/ belongs to that folder.
        if [[ "$target" == tests ]]; then
          target="${header#tests/}"
          target="${target%%/*}"
        fi
        [[ -n "${uses[$target]+x}" ]] || continue
        [[ "$target" == "$folder" ]] && continue
        in_list "$target" "$may" && continue
        if [[ -n "${allowed["$file $header"]+x}" ]]; then
          seen["$file $header"]=1
          continue
        fi
        echo "$file includes $header: $target is not in $what of $folder" >&2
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
if ((status == 0)); then echo "check_layers: every include keeps to the folder table"; fi
exit $status
