#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it with the given
# arguments (file names are taken from the folder it was called from).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release"
exec "$root/build/release/vamo3d" "$@"
