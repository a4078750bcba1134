#!/bin/sh
# Regenerates the logs in this directory from the small broken programs
# beside it, with the compilers of a Debian 12 machine (gcc 12.2, clang 14,
# binutils 2.40, GNU make 4.3). Each log holds what the command printed on
# standard output and error, the command line first. With log names as
# arguments only those are made again. The logs that show absolute paths
# were made in a copy of this directory (/work/fx/real, /tmp/dvfx/real).
# expected/<log>.tsv holds each log's messages as the tools printed them
# (output line, file, line, column, level, code, text; "-" for none), checked
# by hand; tests/api/api_test.cpp walks the logs against them.
cd "$(dirname "$0")"
export LC_ALL=C
only="$*"
run() {
  log=$1; shift
  case " $only " in "  "|*" $log "*) ;; *) return ;; esac
  { echo "$*"; "$@"; } > "$log" 2>&1
}
# A command run through sh, for a pipe.
run_sh() {
  log=$1; shift
  case " $only " in "  "|*" $log "*) ;; *) return ;; esac
  { echo "$*"; sh -c "$*"; } > "$log" 2>&1
}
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
run gcc-link-warning.log gcc src/tmpnam.c -o /dev/null
run gcc-multiple.log gcc src/dup1.c src/dup2.c -o /dev/null
run gcc-noinclude.log gcc -c src/noinc.c -o /dev/null
run clang-noinclude.log clang -c src/noinc.c -o /dev/null
run gcc-include-chain.log gcc -c src/nest.c -o /dev/null
run clang-werror.log clang -Wall -Werror -c src/unused.c -o /dev/null
run gcc-cc1-warning.log gcc -Wmissing-include-dirs -I/nonexistent/include -c src/unused.c -o /dev/null
run clang-unused-arg.log clang -c src/unused.c -lm -o /dev/null
run gcc-unused-input.log gcc -c src/unused.c src/stack.o -o /dev/null
run_sh gas-stdin.log "echo bogus_op | gcc -x assembler -c - -o /dev/null"
run gcc-exec-stack.log gcc src/stack.s src/main.c -o /dev/null
run clang-remark.log clang -O2 -Rpass=inline -c src/inl.c -o /dev/null
run gcc-analyzer.log gcc -fanalyzer -c src/leak.c -o /dev/null
run gxx-overload.log g++ -c src/overload.cpp -o /dev/null
run gcc-blank-path-warnings.log gcc -Wall -c "My Project/b.c" -o /dev/null
run gcc-blank-path-link-g.log gcc -g "My Project/m.c" -o /dev/null
run make-k.log make -k -C make CC=gcc
