#!/usr/bin/env bash
# Builds the DEB package from a build tree, installs it into a scratch root,
# builds the example host there with pkg-config and walks a log with it.
# Usage: scripts/package_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -c "$deb" >"$scratch/contents"
grep -q 'usr/include/doviriva.h' "$scratch/contents"

libdir=$(dirname "$(find "$scratch/root" -name libdoviriva_host.so | head -1)")
test -f "$libdir/libdoviriva.so"
test -f "$libdir/pkgconfig/doviriva.pc"
test -f "$libdir/cmake/doviriva/dovirivaConfig.cmake"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
"${CC:-cc}" -Wall -Wextra -Werror $(pkg-config --cflags doviriva) -o "$scratch/walk_log" \
  "$src/examples/host/walk_log.c" $(pkg-config --libs doviriva)

printf 'src/a.c:12: undefined reference\nsrc/b.c:3:5: warning: unused x\n' >"$scratch/build.log"
out=$(LD_LIBRARY_PATH="$libdir" "$scratch/walk_log" Gcc "$scratch/build.log" 2>/dev/null)
expected=$'src/a.c:12:0: error: undefined reference\nsrc/b.c:3:5: warning: : unused x'
if [ "$out" != "$expected" ]; then
  echo "example host printed:"; echo "$out"; exit 1
fi
echo "package check passed: $(basename "$deb")"
