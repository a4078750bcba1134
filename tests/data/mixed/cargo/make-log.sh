#!/bin/sh
# Makes build.log: a cargo build of the project in ./project, as a CI job
# runs it (no colours, no progress bar).
# Run from this directory: sh make-log.sh
set -u
src=$(pwd)/project
work=/tmp/mixed-cargo
rm -rf "$work" && mkdir -p "$work" && cp -r "$src"/. "$work"/
cd "$work"
CARGO_TERM_COLOR=never CARGO_TERM_PROGRESS_WHEN=never cargo build --offline > build.log 2>&1
cd - >/dev/null
cp "$work"/build.log build.log
