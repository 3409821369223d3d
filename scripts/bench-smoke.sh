#!/usr/bin/env bash
# Runs every benchmark program once, briefly, to show that it still works. Times are not judged.
set -euo pipefail
BUILD=${1:-build/debug}
shopt -s nullglob
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "-- $b"
  KV_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.001 >/dev/null
done
