#!/bin/sh
# Runs a command inside a private Xvfb server (1280x1024, 24-bit, or KV_XVFB_SCREEN such as
# 1280x800x24). With KV_XVFB_FBDIR set the server keeps its screen in an XWD file in that
# folder (created here), where tests read what the screen shows. xvfb-run -a alone takes
# the lowest free display number, which two runs starting together (parallel test jobs,
# other checkouts on the same machine) can both pick; starting the search at a random number
# keeps them apart. Without xvfb-run the command runs as it is (window tests then skip).
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: running without a private display" >&2
  exec "$@"
fi
start=$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 4000 + 100 ))
screen=${KV_XVFB_SCREEN:-1280x1024x24}
fbdir=""
if [ -n "${KV_XVFB_FBDIR:-}" ]; then
  mkdir -p "$KV_XVFB_FBDIR"
  fbdir="-fbdir $KV_XVFB_FBDIR"
fi
exec xvfb-run -a -n "$start" -s "-screen 0 $screen $fbdir" "$@"
