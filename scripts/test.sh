#!/usr/bin/env bash
# Installs what is missing, builds the project twice (a normal build in
# build/ and an address + undefined-behaviour sanitizer build in
# build-asan/), runs the whole test suite in both, builds the libraries, the
# command line and the C API tests with clang and runs those, then a short
# fuzzing pass over every parser (FUZZ_SECONDS, default 60) and the format
# engine (FORMAT_FUZZ_SECONDS, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" &&
    cmake --build "$dir" -j "$jobs" &&
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Both builds run even when the first fails, so one run shows every failure.
failed=()
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo || failed+=(build)
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DDOVIRIVA_SANITIZE=ON || failed+=(build-asan)
# The same sources with Debian's clang: the libraries, the command line and
# the C API tests built and run (the full suite runs in the two builds above).
clang_suite() {
  CXX=clang++ CC=clang cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build build-clang -j "$jobs" --target doviriva_cli doviriva_api_tests &&
    build-clang/doviriva_api_tests &&
    printf 'a.c:1:2: error: x\n' | build-clang/doviriva parse --tool Gcc - | grep -qx 'a.c:1:2: error: x'
}
clang_suite || failed+=(build-clang)

# A short fuzzing pass over every parser (address and undefined sanitizers):
# any crash, leak or hang fails the run.
FUZZ_BUILD=build-fuzz FUZZ_JOBS=${FUZZ_JOBS:-4} fuzz/run.sh "${FUZZ_SECONDS:-60}" || failed+=(fuzz)
# The format engine the same way: format files and logs mutated together.
FUZZ_BUILD=build-fuzz fuzz/run_formats.sh "${FORMAT_FUZZ_SECONDS:-30}" || failed+=(format-fuzz)

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: FAILED in ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all tests passed in build/ and build-asan/, the clang build passed, and the fuzzing passes found nothing"
