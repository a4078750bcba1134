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
# The shipped data formats are installed and found from the library's own
# place, and the example host walks with one by its name.
grep -q 'usr/share/doviriva/formats/rustc.toml' "$scratch/contents"
cat >"$scratch/formats_file.c" <<'C'
#include <doviriva.h>
#include <stdio.h>
int main(void) { return dv_format_count() > 0 ? puts(dv_format_file(0)) < 0 : 1; }
C
"${CC:-cc}" -Wall -Wextra -Werror $(pkg-config --cflags doviriva) -o "$scratch/formats_file" \
  "$scratch/formats_file.c" $(pkg-config --libs doviriva)
shipped=$(LD_LIBRARY_PATH="$libdir" "$scratch/formats_file")
case "$shipped" in
  "$scratch"/root/usr/lib*/../share/doviriva/formats/*.toml) ;;
  *) echo "the installed library reads its formats from $shipped"; exit 1 ;;
esac
printf 'error[E0425]: cannot find value `z` in this scope\n --> src/main.rs:9:28\n' >"$scratch/cargo.log"
out=$(LD_LIBRARY_PATH="$libdir" "$scratch/walk_log" cargo "$scratch/cargo.log" 2>/dev/null | head -1)
if [ "$out" != "src/main.rs:9:28: error: error[E0425]: cannot find value \`z\` in this scope" ]; then
  echo "example host printed for a format:"; echo "$out"; exit 1
fi
# The same host built by a CMake project through find_package(doviriva).
mkdir -p "$scratch/cmake-host"
cat >"$scratch/cmake-host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(walk_log C)
find_package(doviriva REQUIRED)
add_executable(walk_log_cmake walk_log.c)
target_link_libraries(walk_log_cmake PRIVATE doviriva::host)
CMAKE
cp "$src/examples/host/walk_log.c" "$scratch/cmake-host/"
cmake -S "$scratch/cmake-host" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$scratch/root/usr" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
out=$(LD_LIBRARY_PATH="$libdir" "$scratch/cmake-build/walk_log_cmake" Gcc "$scratch/build.log" 2>/dev/null)
if [ "$out" != "$expected" ]; then
  echo "find_package host printed:"; echo "$out"; exit 1
fi

echo "package check passed: $(basename "$deb")"
