#!/usr/bin/env bash
# Walks every fixture log of the repository with every parser and writes one
# file per parser (JSON messages, notes and exit status) into OUT_DIR, so that
# two builds can be compared with `diff -r`:
#   scripts/walk_all.sh build /tmp/walks-before
#   ... change, rebuild ...
#   scripts/walk_all.sh build /tmp/walks-after && diff -r /tmp/walks-before /tmp/walks-after
# The logs: tests/data, samples, and the fuzz corpus with its input header
# (parser byte, setting byte and argument) taken off.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: walk_all.sh BUILD_DIR OUT_DIR}
out=${2:?usage: walk_all.sh BUILD_DIR OUT_DIR}
bin=$build/doviriva
mkdir -p "$out"
logs_dir=$(mktemp -d)
trap 'rm -rf "$logs_dir"' EXIT

python3 - "$logs_dir" <<'PY'
import os, sys
dest = sys.argv[1]
for name in sorted(os.listdir("fuzz/corpus")):
    data = open(os.path.join("fuzz/corpus", name), "rb").read()
    if len(data) < 2:
        continue
    length = data[1] >> 3
    open(os.path.join(dest, "corpus-" + name + ".log"), "wb").write(data[2 + length:])
PY

logs=()
while IFS= read -r f; do logs+=("$f"); done < <(
  { find tests/data samples -type f -name '*.log'; find "$logs_dir" -type f; } | LC_ALL=C sort)

mapfile -t tools < <("$bin" list --format json | python3 -c '
import json, sys
for line in sys.stdin:
    tool = json.loads(line)
    if tool["kind"] == "parser":
        print(tool["name"])')
for tool in "${tools[@]}"; do
  for source in none main.c; do
    args=(parse --tool "$tool" --format json --paths as-is --jobs 2)
    [ "$source" = none ] || args+=(--source "$source")
    rc=0
    "$bin" "${args[@]}" "${logs[@]}" > "$out/$tool.$source.out" 2> "$out/$tool.$source.err" || rc=$?
    sed -i "s|$logs_dir|CORPUS|g" "$out/$tool.$source.out" "$out/$tool.$source.err"
    echo "exit $rc" >> "$out/$tool.$source.err"
  done
done
echo "walk_all.sh: ${#tools[@]} tools x ${#logs[@]} logs x 2 into $out"
