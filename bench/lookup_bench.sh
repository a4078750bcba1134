#!/usr/bin/env bash
# Times the parsers that look a source file up for every message (DiabLink,
# IARXLink) in an empty directory and in one with many files: a walk that
# read the directory again for every message would grow with both.
#
#   bench/lookup_bench.sh [-m MESSAGES] [-f FILES] [-r RUNS]
#     -m  messages in each log (default 20000)
#     -f  files in the full directory (default 5000)
#     -r  runs of each walk; the best counts (default 3)
#   DOVIRIVA: the command line (default build/doviriva)
#
# Half of the messages name a module that has a source file among the
# files; the others name none, so that every place is searched for them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
doviriva=${DOVIRIVA:-$root/build/doviriva}
messages=20000 files=5000 runs=3
while getopts "m:f:r:" opt; do
  case $opt in
    m) messages=$OPTARG ;;
    f) files=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $doviriva ]] || { echo "no command line at $doviriva (set DOVIRIVA)" >&2; exit 2; }
doviriva=$(cd "$(dirname "$doviriva")" && pwd)/$(basename "$doviriva")

work=$(mktemp -d /tmp/doviriva-lookup-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/full"
for ((i = 0; i < files; i++)); do : >"$work/full/unit$i.c"; done
modules=$((2 * files))
awk -v n="$messages" -v m="$modules" 'BEGIN {
  for (i = 0; i < n; i++) printf "dld.exe: undefined symbol f%d in file unit%d.o\n", i, i % m }' >"$work/diab.log"
awk -v n="$messages" -v m="$modules" 'BEGIN {
  for (i = 0; i < n; i++) printf "Error[46]: Undefined external \"f%d\" referred in main ( unit%d.r90 )\n", i, i % m }' \
  >"$work/iar.log"

# best DIR TOOL LOG: the shortest of the runs, in seconds; messages in $work/count.
best() {
  local best="" t start end
  for ((k = 0; k < runs; k++)); do
    start=$(date +%s%N)
    (cd "$1" && "$doviriva" parse --tool "$2" "$3" >"$work/out")
    end=$(date +%s%N)
    t=$(echo "scale=3; ($end - $start) / 1000000000" | bc)
    if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  grep -c '' "$work/out" >"$work/count" || true
  echo "$best"
}

echo "== look-ups: $messages messages, $files files; best of $runs; $doviriva"
printf "%-10s %12s %12s %8s\n" tool "empty (s)" "full (s)" "full/empty"
for case_ in "DiabLink diab.log" "IARXLink iar.log"; do
  read -r tool log <<<"$case_"
  t_empty=$(best "$work/empty" "$tool" "$work/$log")
  n_empty=$(cat "$work/count")
  t_full=$(best "$work/full" "$tool" "$work/$log")
  n_full=$(cat "$work/count")
  printf "%-10s %12s %12s %8s  (messages %s / %s)\n" "$tool" "$t_empty" "$t_full" \
    "$(echo "scale=2; $t_full / $t_empty" | bc)" "$n_empty" "$n_full"
done
