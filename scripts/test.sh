#!/usr/bin/env bash
# Runs every test of the suite on a fresh machine: installs the packages, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs ctest; then builds the fuzz targets
# with clang and runs each one briefly (about a minute in all).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset debug-asan
cmake --build --preset debug-asan -j 2
ctest --preset debug-asan

cmake --preset fuzz
cmake --build --preset fuzz -j 2
ctest --preset fuzz
