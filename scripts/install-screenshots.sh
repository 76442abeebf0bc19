#!/usr/bin/env bash
# Pictures of every window of `install` (main window in both modes, each wizard sheet with the
# installation sheet taken mid-copy, the proxy dialog in both modes), taken under Xvfb by the
# window tests in a relocated root.
# Usage: install-screenshots.sh <output folder> [preset, default debug-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1")
preset=${2:-debug-asan}
cmake --build --preset "$preset" --target install_mainwindow_tests -- -j2 >/dev/null
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb VEX_SCREENSHOTS="$out" \
  ASAN_OPTIONS=detect_leaks=0 \
  "build/$preset/tests/install/mainwindow/install_mainwindow_tests" \
  --gtest_filter='Screenshots.*' --gtest_brief=1 2>&1 | grep -v -E "XDG_RUNTIME_DIR|propagateSizeHints" || true
ls "$out"/*.png
