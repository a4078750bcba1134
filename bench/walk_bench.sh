#!/usr/bin/env bash
# Times whole `doviriva parse` walks over generated logs.
#
# 1. Scaling, for every parser (or those given with -t): logs of N, 4N and
#    16N bytes (bench/gen_logs.py, about 10% message lines), each walked
#    with a linked source buffer; the time of a walk over a one-line log
#    (start-up: loading the library, _INIT) is taken off every figure.
#    Prints t(4N)/(4 t(N)) and t(16N)/(16 t(N)); 1.0 is linear, and the
#    parsers above 1.3 are listed at the end.
# 2. The Gcc targets: a walk of a G-byte gcc log against `grep -cE` with
#    the parser's search pattern on the same file (time, messages found,
#    peak memory), a one-line log, and optionally Vim's quickfix load of a
#    V-byte log with its gcc compiler settings.
#
#   bench/walk_bench.sh [-n N] [-t "Tool ..."] [-g G] [-v V] [-l SECONDS] [-k]
#     -n N   base size (default 1M; suffixes k, M, G)
#     -t     only these parsers (base names)
#     -g G   size of the Gcc target log (default 200M; 0 skips step 2)
#     -v V   also time Vim on a V-byte gcc log (default: not run)
#     -l S   time limit of one walk in seconds (default 60)
#     -k     keep the work directory
#   DOVIRIVA: the command line (default build/doviriva)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
doviriva=${DOVIRIVA:-$root/build/doviriva}
base=1M tools="" gcc_size=200M vim_size="" limit=60 keep=0
while getopts "n:t:g:v:l:k" opt; do
  case $opt in
    n) base=$OPTARG ;;
    t) tools=$OPTARG ;;
    g) gcc_size=$OPTARG ;;
    v) vim_size=$OPTARG ;;
    l) limit=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,24p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $doviriva ]] || { echo "no command line at $doviriva (set DOVIRIVA)" >&2; exit 2; }
doviriva=$(cd "$(dirname "$doviriva")" && pwd)/$(basename "$doviriva")
gen="python3 $root/bench/gen_logs.py"

bytes() {  # 16M -> 16777216
  local n=${1%[kKmMgG]} s=${1: -1}
  case $s in k|K) echo $((n << 10)) ;; m|M) echo $((n << 20)) ;; g|G) echo $((n << 30)) ;; *) echo "$1" ;; esac
}
N=$(bytes "$base")

work=$(mktemp -d /tmp/doviriva-bench-XXXXXX)
if ((keep)); then echo "work directory: $work" >&2; else trap 'rm -rf "$work"' EXIT; fi
cd "$work"   # file look-ups of the parsers stay in this empty directory

# run LOG TOOL: seconds of one walk (or "timeout"); messages in $work/count,
# exit status in $work/status.
run() {
  local start end status=0
  start=$(date +%s%N)
  timeout "$limit" "$doviriva" parse --tool "$2" --source prog.src "$1" >"$work/out" 2>"$work/err" || status=$?
  end=$(date +%s%N)
  echo "$status" >"$work/status"
  grep -c '' "$work/out" >"$work/count" || true
  if ((status == 124)); then echo timeout; else echo "scale=4; ($end - $start) / 1000000000" | bc; fi
}

# best TIMES LOG TOOL: the shortest of TIMES walks (one when it takes
# more than 10 s).
best() {
  local best="" t i
  for ((i = 0; i < $1; i++)); do
    t=$(run "$2" "$3")
    [[ $t == timeout ]] && { echo timeout; return; }
    if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
    (($(echo "$t > 10" | bc))) && break
  done
  echo "$best"
}

ratio() {  # ratio T0 T1 TK K: (TK - T0) / (K (T1 - T0))
  local t0=$1 t1=$2 tk=$3 k=$4 prefix=""
  [[ $t1 == timeout ]] && { echo "-"; return; }
  [[ $tk == timeout ]] && { tk=$limit; prefix=">"; }
  echo "$prefix$(echo "scale=2; d = $k * ($t1 - $t0); if (d <= 0) d = 0.001; ($tk - $t0) / d" | bc)"
}

ms() { [[ $1 == timeout ]] && echo ">${limit}000" || echo "scale=0; $1 * 1000 / 1" | bc; }

echo "== scaling: N = $base ($N bytes), 4N, 16N; limit ${limit}s per walk; $doviriva"
if [[ -z $tools ]]; then
  tools=$("$doviriva" list | awk '{ print $1 }')
fi
# shellcheck disable=SC2086
$gen --pick-samples --doviriva "$doviriva" --tools $tools >"$work/samples.json" 2>"$work/samples.err"
if [[ -s $work/samples.err ]]; then cat "$work/samples.err"; fi
# The start-up baseline: a walk over one line of noise (an empty log is
# refused before the library is loaded).
printf 'building the release target\n' >"$work/base.log"

printf "%-19s %8s %6s %8s %8s %8s %7s %7s  %s\n" tool "msgs(N)" "t0" "t(N)" "t(4N)" "t(16N)" "r4" "r16" "note (times in ms)"
slow=()
# measure TOOL SIZE LABEL: one row; status 1 when a walk ran out of time.
measure() {
  local tool=$1 size=$2 label=$3 note="" t0 t1 t4 t16 m1 m16 s1 s4 s16 s r4 r16 r v
  if ! $gen --tool "$tool" --generic --size "$size" --samples "$work/samples.json" --out "$work/n1.log" 2>/dev/null; then
    printf "%-19s no sample\n" "$tool"
    return 0
  fi
  $gen --tool "$tool" --generic --size $((4 * size)) --samples "$work/samples.json" --out "$work/n4.log"
  $gen --tool "$tool" --generic --size $((16 * size)) --samples "$work/samples.json" --out "$work/n16.log"
  t0=$(best 3 "$work/base.log" "$tool")
  t1=$(best 3 "$work/n1.log" "$tool"); m1=$(cat "$work/count"); s1=$(cat "$work/status")
  t4=$(best 2 "$work/n4.log" "$tool"); s4=$(cat "$work/status")
  t16=$(best 2 "$work/n16.log" "$tool"); m16=$(cat "$work/count"); s16=$(cat "$work/status")
  rm -f "$work"/n*.log
  for s in $s1 $s4 $s16; do
    if [[ $s != 0 && $s != 124 ]]; then note="exit $s: $(head -c 100 "$work/err")"; fi
  done
  if [[ $t16 != timeout ]] && ((m1 > 0)); then
    if (($(echo "$m16 < 15 * $m1 || $m16 > 17 * $m1" | bc))); then note="$note messages(16N) = $m16"; fi
  fi
  r4=$(ratio "$t0" "$t1" "$t4" 4)
  r16=$(ratio "$t0" "$t1" "$t16" 16)
  printf "%-19s %8s %6s %8s %8s %8s %7s %7s  %s\n" "$label" "$m1" "$(ms "$t0")" "$(ms "$t1")" "$(ms "$t4")" \
    "$(ms "$t16")" "$r4" "$r16" "$note"
  for r in "$r4" "$r16"; do
    v=${r#>}
    if [[ $v != - ]] && (($(echo "$v > 1.3" | bc))); then
      [[ " ${slow[*]} " == *" $tool "* ]] || slow+=("$tool")
      break
    fi
  done
  [[ $t4 != timeout && $t16 != timeout ]]
}

for tool in $tools; do
  # A walk out of time: the parser again at a sixteenth of the size, for
  # ratios that can be read.
  if ! measure "$tool" "$N" "$tool" && ((N / 16 >= 16384)); then
    measure "$tool" $((N / 16)) "$tool@$((N / 16 / 1024))k" || true
  fi
done
echo "parsers above 1.3 x linear: ${slow[*]:-none}"

[[ $(bytes "$gcc_size") == 0 ]] && exit 0
G=$(bytes "$gcc_size")
echo
echo "== Gcc target: $gcc_size log ($G bytes)"
$gen --tool Gcc --size "$G" --out "$work/gcc.log"
pattern=$'^[^ \t]+:[0-9]+:[ \t]'
gcc_out="$work/gcc.out"
/usr/bin/time -f "%e %M" -o "$work/gcc.time" "$doviriva" parse --tool Gcc "$work/gcc.log" >"$gcc_out"
read -r t_walk rss_kb <"$work/gcc.time"
found=$(grep -c '' "$gcc_out")
rm -f "$gcc_out"
t_grep="" grep_count=""
for i in 1 2; do
  start=$(date +%s%N)
  grep_count=$(LC_ALL=C grep -cE "$pattern" "$work/gcc.log")
  end=$(date +%s%N)
  t=$(echo "scale=3; ($end - $start) / 1000000000" | bc)
  if [[ -z $t_grep ]] || (($(echo "$t < $t_grep" | bc))); then t_grep=$t; fi
done
limit_mb=$(echo "scale=1; 1.5 * $G / 1048576 + 20" | bc)
echo "doviriva walk: ${t_walk}s, $found messages, peak memory $((rss_kb / 1024)) MB (target at most $limit_mb MB)"
echo "grep -cE:      ${t_grep}s, $grep_count lines"
echo "walk / grep:   $(echo "scale=2; $t_walk / $t_grep" | bc) (target at most 3)"
if ((G < 1 << 30)); then
  echo "at 1 GB, by linear extrapolation: walk $(echo "scale=2; $t_walk * 1073741824 / $G" | bc)s," \
    "grep $(echo "scale=2; $t_grep * 1073741824 / $G" | bc)s"
fi
rm -f "$work/gcc.log"

printf 'src/a.c:12: undefined reference\n' >"$work/one.log"
t_one=$(best 10 "$work/one.log" Gcc)
echo "one-line log:  $(echo "scale=1; $t_one * 1000 / 1" | bc) ms, whole run (target under 10 ms)"

if [[ -n $vim_size ]]; then
  V=$(bytes "$vim_size")
  $gen --tool Gcc --size "$V" --out "$work/vim.log"
  start=$(date +%s%N)
  timeout 600 vim -N -es -u NONE -i NONE -c 'compiler gcc' -c "cgetfile $work/vim.log" \
    -c "call writefile([len(filter(getqflist(), 'v:val.valid'))], '$work/vim.count')" -c 'qa!' </dev/null || true
  end=$(date +%s%N)
  t_vim=$(echo "scale=3; ($end - $start) / 1000000000" | bc)
  t_dv=$(best 3 "$work/vim.log" Gcc)
  echo "Vim quickfix ($vim_size): ${t_vim}s, $(cat "$work/vim.count" 2>/dev/null || echo '?') valid entries;" \
    "doviriva ${t_dv}s, $(cat "$work/count") messages; Vim / doviriva $(echo "scale=1; $t_vim / $t_dv" | bc)" \
    "(target at least 100)"
fi
