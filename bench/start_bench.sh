#!/usr/bin/env bash
# Start-up cost: the processor time (user + system, from the kernel's
# accounting of each child) of `doviriva parse --tool TOOL` over a one-line
# log, against `doviriva --version` (loading the program and its libraries
# only), the runs of the two taking turns. With BASE set to another build's
# command line, that build's walk is timed in the same turns.
#
#   bench/start_bench.sh [-r RUNS] [-t TOOL] [-l LINE]
#     -r RUNS  runs of each command (default 50)
#     -t TOOL  the named tool (default Gcc)
#     -l LINE  the log's one line (default a gcc error)
#   DOVIRIVA: the command line (default build/doviriva); BASE: see above.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
doviriva=${DOVIRIVA:-$root/build/doviriva}
runs=50 tool=Gcc line="main.c:3:5: error: 'x' undeclared (first use in this function)"
while getopts "r:t:l:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    t) tool=$OPTARG ;;
    l) line=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $doviriva ]] || { echo "no command line at $doviriva (set DOVIRIVA)" >&2; exit 2; }
work=$(mktemp -d /tmp/doviriva-start-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$line" > "$work/one.log"

python3 - "$runs" "$doviriva" "$tool" "$work/one.log" "${BASE:-}" <<'PY'
import os, statistics, subprocess, sys

runs, doviriva, tool, log, base = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
commands = {"version": [doviriva, "--version"], "walk": [doviriva, "parse", "--tool", tool, log]}
if base:
    commands["base walk"] = [base, "parse", "--tool", tool, log]

def cpu(argv):
    """Processor time of one run of argv, in milliseconds."""
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) not in (0, 1, 2):
        sys.exit(f"{argv} ended with {status}")
    return (usage.ru_utime + usage.ru_stime) * 1000

times = {name: [] for name in commands}
for _ in range(runs):
    for name, argv in commands.items():
        times[name].append(cpu(argv))
median = {name: statistics.median(t) for name, t in times.items()}
for name in commands:
    print(f"{name:10s} {median[name]:7.2f} ms of processor time (median of {runs})")
print(f"walk / version: {median['walk'] / median['version']:.2f}x; walk beyond version: "
      f"{median['walk'] - median['version']:.2f} ms")
if base:
    print(f"walk / base walk: {median['walk'] / median['base walk']:.2f}x")
PY
