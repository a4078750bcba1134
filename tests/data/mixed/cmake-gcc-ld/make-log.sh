#!/bin/sh
# Makes build.log: configure, build (keep going past failures) and test the
# project in ./project, as a CI job would, all output in one log.
# Run from this directory: sh make-log.sh
set -u
src=$(pwd)/project
work=/tmp/mixed-cmake-gcc-ld
rm -rf "$work" && mkdir -p "$work" && cp -r "$src"/. "$work"/src
cd "$work"
{
  cmake -S src -B build "-DCMAKE_C_FLAGS=-Wall -Wextra"
  cmake --build build -- -k
  ctest --test-dir build
} > build.log 2>&1
cd - >/dev/null
cp "$work"/build.log build.log
