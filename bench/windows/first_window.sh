#!/usr/bin/env bash
# Time from a program's start to its first window on the screen: starts PROGRAM on the current
# X display, waits until a visible window whose title matches TITLE shows, then ends the
# program by cutting its connection to the X server (a Wine process ends with it; the Wine
# server stays, as Windows stays up between two starts). Time it as a whole process, e.g. with
# /usr/bin/time or hyperfine, against the same program on Linux:
#
#   xvfb-run -a bash bench/windows/first_window.sh 'Centre de t' build/release/bin/vexinstall
#   xvfb-run -a bash bench/windows/first_window.sh 'Centre de t' wine build/windows/bin/vexinstall.exe
#
# Under Wine, give a prefix that has been started once (WINEPREFIX): its first start is much
# longer and is not what a user waits for each time.
set -euo pipefail
title="$1"
shift
"$@" >/dev/null 2>&1 &
program=$!
xdotool search --sync --onlyvisible --name "$title" windowkill
wait "$program" 2>/dev/null || true
