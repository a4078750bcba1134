#!/usr/bin/env bash
# Installs what is missing, builds the command line and walks the sample
# gcc log shipped in samples/, printing one line per message.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 4)" --target doviriva_cli
build/doviriva parse --tool Gcc samples/gcc-build.log
