#!/usr/bin/env bash
# Starts a program under Xvfb with a window manager (for the title bar), waits for it to draw,
# saves a picture of the screen and ends the program.
# Usage: screenshot.sh <out.png> <seconds> <program> [arguments...]
set -euo pipefail
out=$1 delay=$2
shift 2
xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
  out=$1 delay=$2; shift 2
  openbox >/dev/null 2>&1 & sleep 1
  "$@" & program=$!
  sleep "$delay"
  import -window root "$out"
  kill "$program" 2>/dev/null; wait "$program" 2>/dev/null || true
' _ "$out" "$delay" "$@" 2>&1 | grep -v -E "propagateSizeHints|XDG_RUNTIME_DIR|XIO|after [0-9]+ requests|debian-menu" || true
[ -s "$out" ]
