#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the normal build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer
# build of the threaded tests, a smoke run of the benchmarks and the fuzzers, and the
# end-to-end scripts against the debug build and the release build that players run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export GTEST_COLOR=no

echo "== debug build and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$JOBS"
ctest --preset debug -j "$JOBS" --timeout 600

echo "== address + undefined-behaviour sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS" --timeout 900

echo "== thread sanitizer build of the threaded tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$JOBS"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}" \
  ctest --preset tsan -j "$JOBS" --timeout 900

if [ -x scripts/bench-smoke.sh ]; then
  echo "== benchmark smoke run"
  bash scripts/bench-smoke.sh build/debug
fi
if [ -x scripts/fuzz-smoke.sh ]; then
  echo "== bounded fuzzing"
  bash scripts/fuzz-smoke.sh
fi
if [ -x scripts/e2e.sh ]; then
  echo "== end-to-end scripts, debug build"
  bash scripts/e2e.sh build/debug
  # The release build runs frames far faster: a script that waits for real-time work by a
  # frame count instead of a console line or the wall clock fails here.
  echo "== end-to-end scripts, release build"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$JOBS" --target keepvale keepvale-backend
  bash scripts/e2e.sh build/release
fi
echo "== all suites passed"
