#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then, on a machine of at
# least four cores, builds the program and the tests as released
# (optimised, without the sanitizers, whose allocator hides the store's own
# node pool) and runs the tests there too. VAMO_RELEASE_TESTS=1 asks for
# the Release run on any machine, 0 leaves it out: on two cores it would
# double the time the run takes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
release="${VAMO_RELEASE_TESTS:-}"
if [[ -z "$release" ]]; then
  if ((jobs >= 4)); then release=1; else release=0; fi
fi
if [[ "$release" != 1 ]]; then
  echo "test.sh: the Release run of the tests is left out (VAMO_RELEASE_TESTS=1 asks for it)." >&2
fi
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Sanitize
cmake --build build/sanitize -j "$jobs"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build/sanitize
  log=Testing/sanitize-run.log
  mkdir -p Testing
  if ctest --output-on-failure --timeout 600 -j "$jobs" 2>&1 | tee "$log"; [[ ${PIPESTATUS[0]} == 0 ]]; then
    exit 0
  fi
  # The leak checker's own helper thread can crash while it stops the
  # process at exit (it then reports a "fatal error" of its own after every
  # test has passed). Only a run that failed that way alone is tried once
  # more; a failing test fails the run.
  if grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    ! grep -qE "^\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer): |runtime error: " "$log"; then
    echo "test.sh: the leak checker itself crashed at exit; the tests it stopped run once more." >&2
    ctest --output-on-failure --timeout 600 -j "$jobs" --rerun-failed
  else
    exit 1
  fi
)
if [[ "$release" != 1 ]]; then exit 0; fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAMO_BUILD_TESTS=ON
cmake --build build/release -j "$jobs"
cd build/release
ctest --output-on-failure --timeout 600 -j "$jobs"
