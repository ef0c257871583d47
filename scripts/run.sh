#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it with the given
# arguments (file names are taken from the folder it was called from).
# Standard output carries only the program's own output, so that a job's
# output can be piped or kept: the set-up and the build are quiet and show
# their output (on standard error) only when they fail. The exit code is
# the program's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Runs a step with its output kept aside; when it fails, the output goes to
# standard error and the script ends with the step's exit code.
quietly() {
  local log status=0
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    cat "$log" >&2
    rm -f "$log"
    echo "run.sh: failed: $*" >&2
    exit "$status"
  fi
  rm -f "$log"
}

# A word at the terminal, since the first set-up and build take a while.
if [[ -t 2 ]]; then echo "run.sh: setting up and building (output shown only on failure)..." >&2; fi
quietly bash "$root/scripts/setup.sh"
quietly cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAMO_BUILD_TESTS=OFF
quietly cmake --build "$root/build/release"
exec "$root/build/release/vamo3d" "$@"
