#!/bin/sh
# Runs a command with a window manager (openbox) on the display it is given, as a desktop
# player has one: the window then gets a frame and can be maximised. KV_WM tells the tests
# that one runs. Without openbox the command runs as it is (the tests that need a window
# manager then skip).
if ! command -v openbox >/dev/null 2>&1; then
  echo "openbox not found: running without a window manager" >&2
  exec "$@"
fi
ready=$(mktemp -u "${TMPDIR:-/tmp}/kv_wm_ready.XXXXXX")
openbox --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
i=0
while [ ! -e "$ready" ] && [ $i -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
rm -f "$ready"
KV_WM=openbox "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
