#!/usr/bin/env bash
# The walk of the whole suite under Wine (tests/windows/walk/wine_walk.py) over the programs of
# the `windows` preset: pictures and checks in build/windows/shots (index.html). Exits non-zero
# when a check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
exec /usr/bin/python3 tests/windows/walk/wine_walk.py --bin "$build/bin" \
  --demo-package "$build/tests/windows/demo_package.exe" --shots "$build/shots" "$@"
