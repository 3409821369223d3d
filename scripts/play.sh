#!/usr/bin/env bash
# Sets up, builds (release) and starts the game. Arguments go to the game, e.g.
#   bash scripts/play.sh --headless --script tests/e2e/splash.kvs
# The local stand-in of the platform backend runs alongside when it has been built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
# Only what playing needs: the game, and the backend stand-in when the tree has it.
targets=(keepvale)
if cmake --build --preset release --target help | grep -q '^keepvale-backend:'; then
  targets+=(keepvale-backend)
fi
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"

backend=build/release/tools/keepvale-backend
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ]; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM
if [ -x "$backend" ]; then
  echo "play: starting the local backend stand-in ($backend); its mailed codes appear below"
  "$backend" &
  backend_pid=$!
fi

status=0
build/release/src/app/keepvale "$@" || status=$?
exit $status
