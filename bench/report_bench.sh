#!/usr/bin/env bash
# Reading speed of large reports: doviriva against jq on the same file, and
# the parsing libraries weighed for the report reader, each with its peak
# memory (/usr/bin/time). One run of each, in turn, on one machine: compare
# the ratios, not the absolute figures.
#
#   bench/report_bench.sh BUILD [MEGABYTES]
#
# BUILD holds doviriva and report_libs (bench/report_libs.cpp says how to
# build it); the reports are written by bench/report_gen.py to a temporary
# directory.
set -euo pipefail
build=$(cd "$1" && pwd)
mb=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/report_gen.py" sarif "$mb" "$tmp/big.sarif"
python3 "$here/report_gen.py" eslint "$mb" "$tmp/big.json"
python3 "$here/report_gen.py" checkstyle "$mb" "$tmp/big.xml"

measure() {  # label size command...
  local label=$1 size=$2
  shift 2
  # -o: the figures go to their own file, not to the command's standard
  # error (which is thrown away).
  /usr/bin/time -o "$tmp/time" -f '%e %M' "$@" > "$tmp/out" 2>/dev/null || true
  local out
  out=$(tail -1 "$tmp/time")
  local secs=${out% *} kb=${out#* }
  local lines
  lines=$(wc -l < "$tmp/out")
  awk -v l="$label" -v s="$secs" -v k="$kb" -v b="$size" -v n="$lines" \
    'BEGIN { printf "%-44s %7.2f s %8.0f MB/s %7.0f MB peak  %9d lines\n", l, s, b / 1e6 / (s > 0 ? s : 0.001), k / 1024, n }'
}

size() { stat -c %s "$1"; }
s=$(size "$tmp/big.sarif"); j=$(size "$tmp/big.json"); x=$(size "$tmp/big.xml")
echo "SARIF, $((s / 1000000)) MB:"
measure "doviriva parse --tool sarif --format json" "$s" "$build/doviriva" parse --tool sarif --format json "$tmp/big.sarif"
measure "doviriva parse --tool sarif (gnu)" "$s" "$build/doviriva" parse --tool sarif "$tmp/big.sarif"
measure "jq -c '.runs[].results[]'" "$s" jq -c '.runs[].results[]' "$tmp/big.sarif"
measure "simdjson on-demand (levels only)" "$s" "$build/report_libs" simdjson "$tmp/big.sarif"
measure "nlohmann SAX (levels only)" "$s" "$build/report_libs" nlohmann-sax "$tmp/big.sarif"
measure "nlohmann DOM (levels only)" "$s" "$build/report_libs" nlohmann-dom "$tmp/big.sarif"
echo "ESLint JSON, $((j / 1000000)) MB:"
measure "doviriva parse --tool ESLintJson --format json" "$j" "$build/doviriva" parse --tool ESLintJson --format json "$tmp/big.json"
measure "jq -c '.[].messages[]'" "$j" jq -c '.[].messages[]' "$tmp/big.json"
echo "Checkstyle XML, $((x / 1000000)) MB:"
measure "doviriva parse --tool CheckstyleXml --format json" "$x" "$build/doviriva" parse --tool CheckstyleXml --format json "$tmp/big.xml"
measure "libxml2 reader (lines only)" "$x" "$build/report_libs" libxml2-reader "$tmp/big.xml"
measure "pugixml DOM (lines only)" "$x" "$build/report_libs" pugixml "$tmp/big.xml"
