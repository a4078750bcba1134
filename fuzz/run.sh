#!/usr/bin/env bash
# A bounded fuzzing pass over all parsers: builds the walk fuzzer, runs it
# for SECONDS from the seed corpus, and prints the executions (in total and
# per parser), crashes, leaks, timeouts and out-of-memory stops.
#
#   fuzz/run.sh SECONDS [libFuzzer options...]
#
# Environment:
#   FUZZ_BUILD  build directory (default build-fuzz next to the sources);
#               the grown corpus is kept in FUZZ_BUILD/corpus between runs
#               and the failing inputs go to FUZZ_BUILD/artifacts
#   FUZZ_JOBS   processes run side by side (default 1); each runs SECONDS
#   FUZZER      an already built walk_fuzzer (else fuzz/build.sh builds one)
#   FUZZ_KEEP_GOING=1  start a process again after a failing input (long
#               local runs; CI stops at the first)
#   DOVIRIVA_FUZZ_PARSER  walk one parser only
#
# Exit status: 0 when no process found a crash, leak, timeout or
# out-of-memory input; 1 otherwise; 2 on a usage or build error.
set -uo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [libFuzzer options...]" >&2
  exit 2
fi
seconds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
if [[ -n ${FUZZER:-} ]]; then
  mkdir -p "$build"
  fuzzer=$FUZZER   # built elsewhere (the CMake target)
else
  fuzzer=$("$root/fuzz/build.sh" "$build" | tail -1) || { echo "fuzz build failed" >&2; exit 2; }
fi
build=$(cd "$build" && pwd)

corpus=$build/corpus
artifacts=$build/artifacts
logs=$build/logs
mkdir -p "$corpus" "$artifacts" "$logs"
rm -f "$logs"/job-*.log "$logs"/job-*.failures
before=$(ls "$artifacts" | wc -l)

echo "fuzzing all parsers for ${seconds}s with $jobs process(es); log in $logs" >&2
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# One process; with FUZZ_KEEP_GOING=1 it is started again after a failing
# input until the time is used up. Writes the number of failed runs.
job() {
  local j=$1 end=$((SECONDS + seconds)) failures=0 round=0 left
  shift
  while :; do
    left=$((end - SECONDS))
    ((left > 0)) || break
    "$fuzzer" -max_total_time="$left" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" -seed=$((j * 1000 + round + 1)) "$@" \
      "$corpus" "$root/fuzz/corpus" >>"$logs/job-$j.log" 2>&1 || failures=$((failures + 1))
    round=$((round + 1))
    [[ ${FUZZ_KEEP_GOING:-0} == 1 ]] || break
  done
  echo "$failures" >"$logs/job-$j.failures"
}

for ((j = 0; j < jobs; j++)); do
  job "$j" "$@" &
done
wait
failed_jobs=$(cat "$logs"/job-*.failures | awk '{ s += $1 } END { print s + 0 }')

cat "$logs"/job-*.log | awk -v failed="$failed_jobs" '
  /^stat::number_of_executed_units:/ { execs += $2 }
  /^walk_fuzzer: walks / { walks[$3] += $4; calls[$3] += $6; if (!($3 in order)) { order[$3] = ++n; names[n] = $3 } }
  /walk_fuzzer: FAULT/ { faults[++nf] = $0 }
  /ERROR: LeakSanitizer/ { leaks++ }
  /ERROR: AddressSanitizer/ { asan++ }
  /runtime error:/ { ubsan++ }
  /ERROR: libFuzzer: timeout/ { timeouts++ }
  /ERROR: libFuzzer: out-of-memory/ { ooms++ }
  /ERROR: libFuzzer: deadly signal/ { deadly++ }
  END {
    printf "executions: %d\n", execs
    printf "per parser (walks, parser calls):\n"
    line = ""
    for (i = 1; i <= n; i++) {
      item = sprintf("  %-18s %8d %9d", names[i], walks[names[i]], calls[names[i]])
      if (i % 2) line = item; else { print line item; line = "" }
    }
    if (line != "") print line
    printf "crashes: %d (address %d, undefined %d, aborts and signals %d)\n", asan + ubsan + deadly, asan, ubsan, deadly
    printf "leaks: %d\ntimeouts: %d\nout-of-memory: %d\n", leaks, timeouts, ooms
    for (i = 1; i <= nf; i++) print faults[i]
    printf "runs that stopped on a failure: %d\n", failed
  }'

after=$(ls "$artifacts" | wc -l)
if ((failed_jobs > 0 || after > before)); then
  echo "new failing inputs in $artifacts:" >&2
  ls -t "$artifacts" | head -$((after - before > 0 ? after - before : 20)) | sed "s|^|  $artifacts/|" >&2
  exit 1
fi
exit 0
