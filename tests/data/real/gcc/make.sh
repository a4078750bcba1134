#!/bin/sh
# Regenerates the logs in this directory from the small broken programs
# beside it, with the compilers of a Debian 12 machine (gcc 12.2, clang 14).
# Each log holds what the command printed on standard output and error.
cd "$(dirname "$0")"
export LC_ALL=C
run() { log=$1; shift; { echo "$*"; "$@"; } > "$log" 2>&1; }
run gcc-c.log gcc -Wall -c src/parse.c -o /dev/null
run gcc-werror.log gcc -Wall -Werror=format -c src/parse.c -o /dev/null
run gcc-werror-all.log gcc -Wall -Werror -c src/unused.c -o /dev/null
run gcc-blank-path.log gcc -c "My Project/a.c" -o /dev/null
run gxx-template.log g++ -Wall -c src/tmpl.cpp -o /dev/null
run clang-c.log clang -Wall -Werror=unused-variable -c src/parse.c -o /dev/null
run gcc-link.log gcc src/main.c -o /dev/null
run gcc-link-g.log gcc -g src/main.c -o /dev/null
run gcc-lib.log gcc src/main.c -lfoo -o /dev/null
run gcc-noinput.log gcc
run clang-link.log clang src/main.c -o /dev/null
run lld-link.log clang -fuse-ld=lld src/main.c -o /dev/null
run gcc-asm.log gcc -c src/asm.c -o /dev/null
