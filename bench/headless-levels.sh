#!/bin/sh
# Times a headless run of the real levels with the autopilot and reports its peak memory:
#   bench/headless-levels.sh [BUILD_DIR] [LEVELS]
# Goals: 200 levels in at most 60 s of wall time, peak resident memory under 96 MB.
set -eu
build=${1:-build}
levels=${2:-200}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
/usr/bin/time -v "$build/src/app/mosquito" --headless --levels "$levels" --data-dir "$data" \
    >"$data/out.txt" 2>"$data/time.txt" || { cat "$data/time.txt"; exit 1; }
tail -n 1 "$data/out.txt"
completed=$(grep -c ": completed in " "$data/out.txt" || true)
echo "levels completed: $completed of $levels"
grep -E "Elapsed \(wall clock\)|Maximum resident set size" "$data/time.txt"
