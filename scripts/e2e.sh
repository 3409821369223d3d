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
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ]; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The local stand-in of the platform backend, on a free loopback port; every script's data
# folder gets a config.json that points the game at it.
BACKEND="$BUILD/tools/keepvale-backend"
backend_url=""
if [ -x "$BACKEND" ]; then
  "$BACKEND" --port 0 --port-file "$work/backend.port" >"$work/backend.out" 2>&1 &
  backend_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/backend.port" ] && break
    sleep 0.05
  done
  if [ ! -s "$work/backend.port" ]; then
    echo "e2e: the backend stand-in did not start" >&2
    cat "$work/backend.out" >&2
    exit 1
  fi
  backend_url="http://127.0.0.1:$(cat "$work/backend.port")"
fi
for script in "${scripts[@]}"; do
  name=$(basename "$script" .kvs)
  data="$work/$name-data"
  # A "# data-from: NAME" line continues in the data folder an earlier script left behind
  # (scripts run in name order), as the game's next start would.
  data_from=$(sed -n 's/^# data-from: *\([^ ]*\).*$/\1/p' "$script" | head -n 1)
  if [ -n "$data_from" ]; then
    if [ ! -d "$work/$data_from-data" ]; then
      echo "e2e: FAIL $script needs the data of $data_from, which has not run" >&2
      exit 1
    fi
    data="$work/$data_from-data"
  fi
  mkdir -p "$data"
  if [ -n "$backend_url" ]; then
    printf '{"apiBaseUrl":"%s","productPageStagingBaseUrl":"%s","productPageBaseUrl":"%s"}\n' \
      "$backend_url" "$backend_url" "$backend_url" >"$data/config.json"
  fi
  # A "# scene: NAME" line starts the script in that scene instead of Splash.
  scene_args=()
  first_scene=$(sed -n 's/^# scene: *\([^ ]*\).*$/\1/p' "$script" | head -n 1)
  if [ -n "$first_scene" ]; then
    scene_args=(--scene "$first_scene")
  fi
  if "$BIN" --headless --data-dir "$data" "${scene_args[@]}" --script "$script" >"$work/$name.out" 2>&1; then
    echo "e2e: ok   $script"
  else
    code=$?
    echo "e2e: FAIL $script (exit $code); its output:" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
done
echo "e2e: all ${#scripts[@]} scripts passed"
