#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without touching the user's own Wine setup:
# WINEPREFIX and HOME default to folders of the build tree unless the caller gave its own
# (scripts/test.sh gives temporary ones and keeps one Wine server running for all tests).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$here/build/windows-cross/wine/prefix"
  export HOME="$here/build/windows-cross/wine/home"
  mkdir -p "$HOME"
fi
exec wine "$@"
