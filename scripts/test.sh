#!/usr/bin/env bash
# Runs every test of the suite on a fresh machine: installs the packages, checks the formatting,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs ctest; then builds the
# platform layer and its tests for Windows (mingw-w64) and runs them under Wine; then builds the
# fuzz targets with clang and runs each one briefly (about a minute in all); then the Windows
# programs (their libraries built first when the cache lacks them), their tests and the walk of
# the whole suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh

# The Windows programs need libraries built from Debian's sources, cached outside the clone
# (docs/windows.md; /var/cache/vexcd-windows-deps, or the user's cache folder for a user who
# cannot write there). When the cache is not complete they are built in the background, lowered,
# beside the Linux steps (on a fresh machine 34 minutes alone, 49 beside them), and awaited until
# VEX_WINDOWS_TESTS_MINUTES (default 60) after this command's start: past that the Windows
# programs are reported NOT TESTED, so the command stays within its budget.
# VEX_WINDOWS_TESTS=skip leaves the Windows programs out.
mkdir -p build
deps_log=build/windows-deps.log
deps=""
windows_programs=yes
if [ "${VEX_WINDOWS_TESTS:-run}" = skip ]; then
  windows_programs=no
else
  echo "Windows libraries cache: $(bash scripts/build-windows-deps.sh --cache)"
  if ! bash scripts/build-windows-deps.sh --check >/dev/null 2>&1; then
    setsid nice -n 10 bash scripts/build-windows-deps.sh >"$deps_log" 2>&1 &
    deps=$!
    echo "Building the Windows libraries in the background (log: $deps_log)"
  fi
fi
stop_deps() {
  [ -n "$deps" ] && kill -- "-$deps" 2>/dev/null
  return 0
}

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
trap 'stop_deps; stop_wine' EXIT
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

if [ -n "$deps" ]; then
  deadline=$((${VEX_WINDOWS_TESTS_MINUTES:-60} * 60))
  while kill -0 "$deps" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 10
  done
  if kill -0 "$deps" 2>/dev/null; then
    stop_deps
    tail -n 5 "$deps_log"
    echo "NOT TESTED: the Windows programs (their libraries were not built after" \
      "$((SECONDS / 60)) minutes; what was built stays in the cache for the next run)"
    exit 0
  fi
  if ! wait "$deps"; then
    tail -n 40 "$deps_log"
    echo "The Windows libraries could not be built (log: $deps_log)" >&2
    exit 1
  fi
  deps=""
fi
if [ "$windows_programs" = no ]; then
  echo "NOT TESTED: the Windows programs (VEX_WINDOWS_TESTS=skip)"
  exit 0
fi
cmake --preset windows
cmake --build --preset windows -j 2
# The platform's contract tests ran above (windows-cross): here the shipped programs, then the
# whole suite walked under Wine in prefixes of its own (pictures in build/windows/shots).
HOME="$wine_dir/home" ctest --preset windows -R "ProgramResources|^Windows"
bash scripts/windows-walk.sh
