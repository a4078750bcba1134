#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine.
# Run as root; safe to run again (apt-get installs only what is missing).
set -euo pipefail

packages=(
  build-essential     # compiler, make
  cmake
  pkg-config          # finds RE2
  libre2-dev          # pattern engine
  libcli11-dev        # command-line options
  nlohmann-json3-dev  # JSON output
  libgtest-dev googletest  # tests
  libbenchmark-dev    # search benchmark
  binutils            # nm, for the export-list test
  perl
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (e.g. sudo $0)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup.sh: all build and test packages are installed"
