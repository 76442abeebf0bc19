#!/usr/bin/env bash
# Runs every test of the suite on a fresh machine: installs the packages, checks the formatting,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
cmake --preset debug-asan
cmake --build --preset debug-asan -j 2
ctest --preset debug-asan
