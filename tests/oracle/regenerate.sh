#!/usr/bin/env bash
# Regenerates the oracle corpus from its pinned sources and seeds:
#   tests/oracle/regenerate.sh [FAMILY]
# runs tests/oracle/gen_FAMILY.py (every gen_*.py without FAMILY). Only this
# needs the tools and the package archives; the comparison (compare.py, the
# ctest test "oracle") reads the committed corpus alone. Afterwards check the
# table of `tests/oracle/compare.py BUILD_DIR --table` and pin the floors with
# `--pin` when they moved on purpose.
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -gt 0 ]; then
  generators=("gen_$1.py")
  [ -f "${generators[0]}" ] || { echo "regenerate.sh: no generator gen_$1.py" >&2; exit 2; }
else
  generators=(gen_*.py)
fi
for g in "${generators[@]}"; do
  echo "regenerate.sh: $g" >&2
  python3 "$g"
done
du -sh corpus
