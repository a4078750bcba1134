#!/usr/bin/env bash
# Data formats against the Gcc parser, in one run: each format walks a log
# of about N bytes made of its own fixture logs (formats/fixtures/<file>/
# *.log, repeated), the Gcc parser a generated gcc log of the same size
# (bench/gen_logs.py); `doviriva parse --tool NAME LOG > /dev/null`, the
# runs taking turns, the best of R. Prints, for each, MB/s and messages/s
# and their ratio to the Gcc parser's. With BASE set to another build's
# command line, that build walks the same logs in the same turns and its
# figures and the ratio of this build's time to its are printed too.
#
#   bench/format_bench.sh [-n N] [-r R] [-t "file ..."]
#     -n N  bytes of each log (default 32M; suffixes k, M, G)
#     -r R  runs of each walk (default 3)
#     -t    only these format files (default: every one in formats/tools)
#   DOVIRIVA: the command line (default build/doviriva); BASE: see above.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
doviriva=${DOVIRIVA:-$root/build/doviriva}
size=32M runs=3 files=""
while getopts "n:r:t:" opt; do
  case $opt in
    n) size=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) files=$OPTARG ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $doviriva ]] || { echo "no command line at $doviriva (set DOVIRIVA)" >&2; exit 2; }
[[ -n $files ]] || files=$(cd "$root/formats/tools" && ls *.toml | sed 's/\.toml$//')
work=$(mktemp -d /tmp/doviriva-formats-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/gen_logs.py" --tool Gcc --size "$size" --out "$work/Gcc.log"
python3 - "$root" "$doviriva" "${BASE:-}" "$runs" "$work" "$size" $files <<'PY'
import os, re, subprocess, sys, time

root, doviriva, base, runs, work, size = sys.argv[1:7]
files, runs = sys.argv[7:], int(runs)
bytes_ = int(size[:-1]) << {"k": 10, "K": 10, "m": 20, "M": 20, "g": 30, "G": 30}[size[-1]] if size[-1].isalpha() else int(size)

tools = [("Gcc", f"{work}/Gcc.log")]
for f in files:
    fixtures = os.path.join(root, "formats", "fixtures", f)
    logs = sorted(x for x in os.listdir(fixtures) if x.endswith(".log")) if os.path.isdir(fixtures) else []
    if not logs:
        print(f"{f}: no fixture logs, left out", file=sys.stderr)
        continue
    name = re.search(r'^name\s*=\s*"([^"]+)"', open(os.path.join(root, "formats", "tools", f + ".toml")).read(), re.M).group(1)
    unit = b"".join(open(os.path.join(fixtures, x), "rb").read().rstrip(b"\n") + b"\n" for x in logs)
    path = f"{work}/{f}.log"
    with open(path, "wb") as out:
        out.write(unit * max(1, bytes_ // len(unit)))
    tools.append((name, path))

builds = [("this", doviriva)] + ([("base", base)] if base else [])

def walk(program, tool, log):
    """Seconds of one walk, and the messages it gave."""
    start = time.perf_counter()
    out = subprocess.run([program, "parse", "--tool", tool, "--format", "gnu", log], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    took = time.perf_counter() - start
    if out.returncode not in (0, 1, 2):
        sys.exit(f"{program} parse --tool {tool} {log} ended with {out.returncode}")
    return took, out.stdout.count(b"\n")

best, messages = {}, {}
for _ in range(runs):
    for tool, log in tools:
        for build, program in builds:
            took, n = walk(program, tool, log)
            key = (build, tool)
            best[key] = min(best.get(key, took), took)
            messages[key] = n

for build, _ in builds:
    print(f"{build} build:" if base else "")
    g = best[(build, "Gcc")]
    gmb, gmsg = os.path.getsize(tools[0][1]) / g / 1e6, messages[(build, "Gcc")] / g
    print(f"{'tool':14s} {'MB/s':>8s} {'msgs/s':>10s} {'MB/s/Gcc':>9s} {'msgs/s/Gcc':>11s}")
    for tool, log in tools:
        t = best[(build, tool)]
        mb, msg = os.path.getsize(log) / t / 1e6, messages[(build, tool)] / t
        print(f"{tool:14s} {mb:8.1f} {msg:10.0f} {mb / gmb:9.2f} {msg / gmsg:11.2f}")
if base:
    print("time this / base:")
    for tool, _ in tools:
        same = "" if messages[("this", tool)] == messages[("base", tool)] else "  (messages differ!)"
        print(f"{tool:14s} {best[('this', tool)] / best[('base', tool)]:6.2f}{same}")
PY
