#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in a separate build directory and runs each one
# for a bounded time on a copy of its seed corpus (fuzz/corpus/<name>/). Any crash, leak or
# sanitizer report fails the script and leaves the reproducer in the work directory.
#   KV_FUZZ_SECONDS  seconds per fuzzer (default 30)
#   KV_FUZZ_BUILD    build directory (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${KV_FUZZ_SECONDS:-30}
BUILD=${KV_FUZZ_BUILD:-build/fuzz}
FUZZERS=(keystore_unlock keystore_json json_reader)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DKV_FUZZ=ON -DKV_BUILD_BENCH=OFF -DKV_BUILD_WINDOW=OFF >/dev/null
# Only the fuzz targets (and the libraries they need) are built.
targets=()
for f in "${FUZZERS[@]}"; do targets+=("fuzz_$f"); done
cmake --build "$BUILD" --target "${targets[@]}"

ROOT=$(pwd)
for f in "${FUZZERS[@]}"; do
  exe="$ROOT/$BUILD/fuzz/fuzz_$f"
  work="$ROOT/$BUILD/fuzz/work_$f"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  echo "-- fuzz_$f for ${SECONDS_EACH}s"
  # New inputs go to the work directory; the committed seeds are read only.
  if ! (cd "$work" && "$exe" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 corpus "$ROOT/fuzz/corpus/$f" >log.txt 2>&1); then
    tail -n 60 "$work/log.txt"
    echo "fuzz_$f failed; reproducer and log in $work"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$work/log.txt" || true
done
echo "-- fuzzing passed"
