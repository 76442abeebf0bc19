#!/usr/bin/env bash
# Runs every test of the suite on a fresh machine: installs the packages, checks the formatting,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs ctest; then builds the
# platform layer and its tests for Windows (mingw-w64) and runs them under Wine; then builds the
# fuzz targets with clang and runs each one briefly (about a minute in all); then, when their
# libraries are in the cache, the Windows programs and their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh

# The Windows programs need libraries built from Debian's sources, cached outside the clone
# (README, "The Windows programs"). Their first build takes longer than this command's budget,
# so it runs here only when asked (VEX_WINDOWS_DEPS=build: in the background, lowered, beside
# the Linux steps); with the cache complete, the Windows programs are built and tested below.
mkdir -p build
deps_log=build/windows-deps.log
deps=""
windows_programs=yes
if ! bash scripts/build-windows-deps.sh --check >/dev/null 2>&1; then
  if [ "${VEX_WINDOWS_DEPS:-}" = build ]; then
    nice -n 10 bash scripts/build-windows-deps.sh >"$deps_log" 2>&1 &
    deps=$!
    echo "Building the Windows libraries in the background (log: $deps_log)"
  else
    windows_programs=no
  fi
fi

# Wine's first start takes a while: one server, in a temporary prefix and home, started now
# and used by every Windows test program. Its services must not hold ctest's output open,
# so the prefix is made before ctest runs, with the output going nowhere.
wine_dir="$(mktemp -d)"
export WINEPREFIX="$wine_dir/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$wine_dir/home" "$WINEPREFIX"
stop_wine() {
  HOME="$wine_dir/home" wineserver -k 2>/dev/null || true
  rm -rf "$wine_dir"
}
trap stop_wine EXIT
HOME="$wine_dir/home" wineserver -p
HOME="$wine_dir/home" wine wineboot -i </dev/null >/dev/null 2>&1 &
wine_boot=$!

cmake --preset debug-asan
cmake --build --preset debug-asan -j 2
ctest --preset debug-asan

cmake --preset windows-cross
cmake --build --preset windows-cross -j 2
wait "$wine_boot"
HOME="$wine_dir/home" ctest --preset windows-cross

cmake --preset fuzz
cmake --build --preset fuzz -j 2
ctest --preset fuzz

if [ "$windows_programs" = no ]; then
  echo "NOT TESTED: the Windows programs (no Windows libraries in the cache; build them with" \
    "bash scripts/build-windows-deps.sh, or run this command with VEX_WINDOWS_DEPS=build)"
  exit 0
fi
if [ -n "$deps" ] && ! wait "$deps"; then
  tail -n 40 "$deps_log"
  echo "The Windows libraries could not be built (log: $deps_log)" >&2
  exit 1
fi
cmake --preset windows
cmake --build --preset windows -j 2
# The platform's contract tests ran above (windows-cross): here the shipped programs, then the
# whole suite walked under Wine in prefixes of its own (pictures in build/windows/shots).
HOME="$wine_dir/home" ctest --preset windows -R "ProgramResources|^Windows"
bash scripts/windows-walk.sh
