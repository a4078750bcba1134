#!/usr/bin/env bash
# The performance targets, measured side by side in one run:
#  1. the Gcc walk of a G-byte generated gcc log against
#     `LC_ALL=C grep -E '^[^ \t]+:[0-9]+:[ \t]'` printing the matching lines.
#     Both write their lines to a file: GNU grep writing to /dev/null stops
#     at the first match, so `grep > /dev/null` would time nothing. The walk
#     is also timed as `doviriva parse --tool Gcc LOG > /dev/null`.
#  2. peak memory (maximum resident set, /usr/bin/time -v) of walks of
#     logs of several sizes, against the size of the log;
#  3. Vim's quickfix load (`vim -es`, :cgetfile with its gcc compiler
#     settings) of a V-byte gcc log, against the walk of the same log;
#  4. with BASE set to another build's command line: the walk throughput of
#     a few parsers over generated logs of N bytes of their own format, and
#     over the Gcc log, this build against that one (one run each).
# Every time is the best of R runs (wall clock, seconds), the runs of the
# things compared taking turns.
#
#   bench/targets.sh [-g G] [-v V] [-n N] [-r R] [-t "Tool ..."]
#     -g G  size of the Gcc log (default 200M)
#     -v V  size of the Vim log (default 20M; 0 skips step 3)
#     -n N  size of the logs of step 4 (default 64M)
#     -r R  runs of each command (default 3)
#     -t    parsers of step 4 (default: a few of each set)
#   DOVIRIVA: the command line (default build/doviriva); BASE: see step 4.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
doviriva=${DOVIRIVA:-$root/build/doviriva}
base=${BASE:-}
gcc_size=200M vim_size=20M other_size=64M runs=3
tools="Gcc Sierra DiabCpp MSCobol PCLint1 2500AD_8051 AvocetHiTech Lod180 NewHighC"
while getopts "g:v:n:r:t:" opt; do
  case $opt in
    g) gcc_size=$OPTARG ;;
    v) vim_size=$OPTARG ;;
    n) other_size=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) tools=$OPTARG ;;
    *) sed -n '2,26p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $doviriva ]] || { echo "no command line at $doviriva (set DOVIRIVA)" >&2; exit 2; }
doviriva=$(cd "$(dirname "$doviriva")" && pwd)/$(basename "$doviriva")
gen="python3 $root/bench/gen_logs.py"
work=$(mktemp -d /tmp/doviriva-targets-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

bytes() {  # 16M -> 16777216
  local n=${1%[kKmMgG]} s=${1: -1}
  case $s in k|K) echo $((n << 10)) ;; m|M) echo $((n << 20)) ;; g|G) echo $((n << 30)) ;; *) echo "$1" ;; esac
}
now() { date +%s%N; }
secs() { echo "scale=3; ($2 - $1) / 1000000000" | bc; }
min() { if [[ -z $1 ]] || (($(echo "$2 < $1" | bc))); then echo "$2"; else echo "$1"; fi; }
ratio() { echo "scale=2; $1 / $2" | bc; }

# 1. Gcc against grep.
G=$(bytes "$gcc_size")
$gen --tool Gcc --size "$G" --out gcc.log
pattern=$'^[^ \t]+:[0-9]+:[ \t]'
t_file="" t_null="" t_grep=""
for ((i = 0; i < runs; i++)); do
  s=$(now); "$doviriva" parse --tool Gcc gcc.log >walk.out; e=$(now); t_file=$(min "$t_file" "$(secs "$s" "$e")")
  s=$(now); LC_ALL=C grep -E "$pattern" gcc.log >grep.out; e=$(now); t_grep=$(min "$t_grep" "$(secs "$s" "$e")")
  s=$(now); "$doviriva" parse --tool Gcc gcc.log >/dev/null; e=$(now); t_null=$(min "$t_null" "$(secs "$s" "$e")")
done
echo "== 1. Gcc walk against grep: $gcc_size gcc log ($G bytes), best of $runs"
echo "doviriva parse --tool Gcc LOG > FILE:       ${t_file}s, $(grep -c '' walk.out) messages"
echo "doviriva parse --tool Gcc LOG > /dev/null:  ${t_null}s"
echo "LC_ALL=C grep -E '$pattern' LOG > FILE: ${t_grep}s, $(grep -c '' grep.out) lines"
echo "walk / grep: $(ratio "$t_file" "$t_grep") (to a file), $(ratio "$t_null" "$t_grep") (walk to /dev/null)"
rm -f walk.out grep.out

# 2. Peak memory against the log's size.
echo
echo "== 2. peak memory of a Gcc walk (maximum resident set) against the log"
for size in 20M 50M "$gcc_size"; do
  S=$(bytes "$size")
  [[ $S == "$G" ]] || $gen --tool Gcc --size "$S" --out mem.log
  log=mem.log
  [[ $S == "$G" ]] && log=gcc.log
  /usr/bin/time -v "$doviriva" parse --tool Gcc "$log" >/dev/null 2>time.txt
  kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' time.txt)
  echo "log $size: peak $((kb / 1024)) MB, $(echo "scale=2; $kb * 1024 / $S" | bc) x the log"
done
rm -f mem.log

# 3. Vim's quickfix load.
if [[ $(bytes "$vim_size") != 0 ]]; then
  V=$(bytes "$vim_size")
  $gen --tool Gcc --size "$V" --out vim.log
  t_vim="" t_dv=""
  for ((i = 0; i < runs; i++)); do
    s=$(now)
    vim -N -es -u NONE -i NONE -c 'compiler gcc' -c 'cgetfile vim.log' \
      -c "call writefile([len(filter(getqflist(), 'v:val.valid'))], 'vim.count')" -c 'qa!' </dev/null || true
    e=$(now); t_vim=$(min "$t_vim" "$(secs "$s" "$e")")
    s=$(now); "$doviriva" parse --tool Gcc vim.log >vim.out; e=$(now); t_dv=$(min "$t_dv" "$(secs "$s" "$e")")
  done
  echo
  echo "== 3. Vim's quickfix load against the walk: $vim_size gcc log, best of $runs"
  echo "vim -es, compiler gcc, :cgetfile: ${t_vim}s, $(cat vim.count 2>/dev/null || echo '?') valid entries"
  echo "doviriva parse --tool Gcc:        ${t_dv}s, $(grep -c '' vim.out) messages"
  echo "Vim / walk: $(ratio "$t_vim" "$t_dv")"
fi

# 4. Other parsers, this build against BASE.
if [[ -n $base ]]; then
  N=$(bytes "$other_size")
  echo
  echo "== 4. walk throughput over $other_size generated logs: $doviriva against $base, one run each"
  # shellcheck disable=SC2086
  $gen --pick-samples --doviriva "$doviriva" --tools $tools >samples.json 2>/dev/null
  printf "%-14s %10s %10s %8s %8s %10s\n" tool "base (s)" "now (s)" "MB/s" "speed-up" messages
  for tool in $tools; do
    if [[ $tool == Gcc ]]; then $gen --tool Gcc --size "$N" --out other.log
    elif ! $gen --tool "$tool" --generic --size "$N" --samples samples.json --out other.log 2>/dev/null; then
      printf "%-14s no sample\n" "$tool"; continue
    fi
    s=$(now); "$base" parse --tool "$tool" --source prog.src other.log >base.out 2>/dev/null || true; e=$(now)
    t_base=$(secs "$s" "$e")
    s=$(now); "$doviriva" parse --tool "$tool" --source prog.src other.log >now.out 2>/dev/null || true; e=$(now)
    t_now=$(secs "$s" "$e")
    same=$(cmp -s base.out now.out && echo "" || echo " (outputs differ)")
    printf "%-14s %10s %10s %8s %8s %10s%s\n" "$tool" "$t_base" "$t_now" "$(echo "scale=0; $N / 1048576 / $t_now" | bc)" \
      "$(ratio "$t_base" "$t_now")" "$(grep -c '' now.out)" "$same"
  done
  # The same parsers over the Gcc log, which is not theirs: they find little
  # or nothing, and the time is mostly their searches'.
  echo
  echo "== 4b. the same parsers over the $gcc_size gcc log (not their format), one run each"
  printf "%-14s %10s %10s %8s %8s %10s\n" tool "base (s)" "now (s)" "MB/s" "speed-up" messages
  for tool in $tools; do
    [[ $tool == Gcc ]] && continue
    s=$(now); "$base" parse --tool "$tool" --source prog.src gcc.log >base.out 2>/dev/null || true; e=$(now)
    t_base=$(secs "$s" "$e")
    s=$(now); "$doviriva" parse --tool "$tool" --source prog.src gcc.log >now.out 2>/dev/null || true; e=$(now)
    t_now=$(secs "$s" "$e")
    same=$(cmp -s base.out now.out && echo "" || echo " (outputs differ)")
    printf "%-14s %10s %10s %8s %8s %10s%s\n" "$tool" "$t_base" "$t_now" "$(echo "scale=0; $G / 1048576 / $t_now" | bc)" \
      "$(ratio "$t_base" "$t_now")" "$(grep -c '' now.out)" "$same"
  done
fi
rm -f gcc.log
