#!/usr/bin/env bash
# Builds the walk fuzzer with clang's libFuzzer and the address and
# undefined-behaviour sanitizers: the host, frame, helpers and every parser
# linked into one program.
#
#   fuzz/build.sh [OUT_DIR]      (default: build-fuzz next to the sources)
#
# Environment: CXX (default clang++), JOBS (default: number of CPUs).
# Objects are rebuilt when their source or any header is newer.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
cxx=${CXX:-clang++}
jobs=${JOBS:-$(nproc)}
mkdir -p "$out/obj"
out=$(cd "$out" && pwd)

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root"
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
re2_flags="$(pkg-config --cflags re2 2>/dev/null || true) $(pkg-config --cflags tomlplusplus 2>/dev/null || true)"
re2_libs="$(pkg-config --libs re2 2>/dev/null || echo -lre2) $(pkg-config --libs tomlplusplus 2>/dev/null || true)"
# The report readers: simdjson (JSON) and libxml2 (XML).
re2_flags+=" $(pkg-config --cflags simdjson libxml-2.0 2>/dev/null || true)"
re2_libs+=" $(pkg-config --libs simdjson libxml-2.0 2>/dev/null || echo -lsimdjson -lxml2)"
# The version the project declares, as the CMake build passes it.
version=$(sed -n 's/^project(doviriva VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
flags+=("-DDOVIRIVA_VERSION=\"$version\"")

cd "$root"
shopt -s nullglob
sources=(host/*.cpp formats/engine/*.cpp frame/*.cpp helpers/*.cpp parsers/*.cpp parsers/set_*/*.cpp fuzz/walk_fuzzer.cpp
         fuzz/format_fuzzer.cpp)
newest_header=$(ls -t host/*.h formats/engine/*.h frame/*.h helpers/*.h parsers/*.h parsers/set_*/*.h 2>/dev/null | head -1)

stale=()
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/${src//\//_}.o"
  objects+=("$obj")
  if [[ ! -f $obj || $src -nt $obj || ( -n $newest_header && $newest_header -nt $obj ) ]]; then
    stale+=("$src")
  fi
done

if ((${#stale[@]})); then
  echo "compiling ${#stale[@]} of ${#sources[@]} sources with $cxx" >&2
  export out cxx re2_flags
  export FLAGS="${flags[*]}"
  printf '%s\n' "${stale[@]}" | xargs -P "$jobs" -I{} sh -c \
    'src={}; obj="$out/obj/$(echo "$src" | tr / _).o";
     $cxx $FLAGS $re2_flags -c "$src" -o "$obj.tmp" && mv "$obj.tmp" "$obj"'
fi

# -rdynamic: the host finds the parsers by their exported names in the
# running program, as it would in the loaded library.
# Two programs from the same objects: the walk fuzzer, and the format
# engine's (format_fuzzer), each without the other's entry point.
walk_objects=() format_objects=()
for obj in "${objects[@]}"; do
  [[ $obj == */fuzz_format_fuzzer.cpp.o ]] || walk_objects+=("$obj")
  [[ $obj == */fuzz_walk_fuzzer.cpp.o ]] || format_objects+=("$obj")
done
$cxx -fsanitize=fuzzer,address,undefined -rdynamic "${format_objects[@]}" $re2_libs -ldl -pthread -o "$out/format_fuzzer"
$cxx -fsanitize=fuzzer,address,undefined -rdynamic "${walk_objects[@]}" $re2_libs -ldl -pthread -o "$out/walk_fuzzer"
echo "$out/walk_fuzzer"
