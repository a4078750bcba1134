#!/usr/bin/env bash
# A bounded fuzzing pass over the format engine: every shipped format file
# with each of its fixture logs is a seed (the TOML text, a NUL byte, the
# log); the fuzzer mutates file and log together, loads, walks, decodes.
#
#   fuzz/run_formats.sh SECONDS [libFuzzer options...]
#
# Environment: FUZZ_BUILD (default build-fuzz next to the sources), where
# fuzz/build.sh builds format_fuzzer and the grown corpus is kept
# (FUZZ_BUILD/format-corpus), failing inputs in FUZZ_BUILD/artifacts.
# Exit status: 0 when nothing failed, 1 on a failing input, 2 on a usage
# or build error.
set -uo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [libFuzzer options...]" >&2
  exit 2
fi
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
"$root/fuzz/build.sh" "$build" >/dev/null || { echo "fuzz build failed" >&2; exit 2; }
build=$(cd "$build" && pwd)
fuzzer=$build/format_fuzzer
seeds=$build/format-seeds corpus=$build/format-corpus artifacts=$build/artifacts
mkdir -p "$seeds" "$corpus" "$artifacts"
for toml in "$root"/formats/tools/*.toml; do
  name=$(basename "$toml" .toml)
  for log in "$root/formats/fixtures/$name"/*.log; do
    [[ -f $log ]] || continue
    { cat "$toml"; printf '\0'; head -c 3000 "$log"; } >"$seeds/$name-$(basename "$log" .log)"
  done
done
echo "fuzzing the format engine for ${seconds}s from $(ls "$seeds" | wc -l) seeds" >&2
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds" >"$build/format-fuzz.log" 2>&1
status=$?
sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/format engine executions: \1/p' "$build/format-fuzz.log"
if ((status != 0)); then
  grep -E "FAULT|ERROR|runtime error" "$build/format-fuzz.log" | head -5 >&2
  echo "the format fuzzer failed; see $build/format-fuzz.log" >&2
  exit 1
fi
exit 0
