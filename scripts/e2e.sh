#!/usr/bin/env bash
# Runs every end-to-end script tests/e2e/*.kvs through the headless game, each with a fresh
# data folder. Stops at the first failing script and prints its output.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/debug}
BIN="$BUILD/src/app/keepvale"
if [ ! -x "$BIN" ]; then
  echo "e2e: $BIN not found; build first (cmake --build --preset debug)" >&2
  exit 1
fi
shopt -s nullglob
scripts=(tests/e2e/*.kvs)
if [ ${#scripts[@]} -eq 0 ]; then
  echo "e2e: no scripts in tests/e2e" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for script in "${scripts[@]}"; do
  name=$(basename "$script" .kvs)
  data="$work/$name-data"
  mkdir -p "$data"
  if "$BIN" --headless --data-dir "$data" --script "$script" >"$work/$name.out" 2>&1; then
    echo "e2e: ok   $script"
  else
    code=$?
    echo "e2e: FAIL $script (exit $code); its output:" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
done
echo "e2e: all ${#scripts[@]} scripts passed"
