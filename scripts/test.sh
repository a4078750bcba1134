#!/usr/bin/env bash
# Installs what is missing, builds the project twice (a normal build in
# build/ and an address + undefined-behaviour sanitizer build in
# build-asan/) and runs the whole test suite in both.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DDOVIRIVA_SANITIZE=ON
echo "test.sh: all tests passed in build/ and build-asan/"
