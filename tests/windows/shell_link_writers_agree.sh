#!/usr/bin/env bash
# The two shortcut writers agree: the shortcut that the Win32 implementation writes under Wine
# (the system's shell link object) and the one our own Linux writer writes for the same link
# read the same in lnkinfo: target, start-in folder, arguments, description, show command.
# Usage: shell_link_writers_agree.sh <Linux platform_test_helper> <Windows platform_test_helper.exe>
set -euo pipefail
linux_helper="$1"
windows_helper="$2"
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ ! -x "$linux_helper" ]; then
  echo "the Linux build's helper is missing ($linux_helper): build the debug-asan preset first"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$linux_helper" write-link linux.lnk
"$here/cmake/wine-run.sh" "$windows_helper" write-link windows.lnk

# What the shortcut says, in lnkinfo's words; the show command from the header (offset 0x3C),
# where lnkinfo does not read it.
summary() {
  lnkinfo "$1" | grep -E $'^\t(Local path|Working directory|Command line arguments|Description)\t' \
    | sed -E 's/[[:space:]]+$//'
  echo "Show command: $(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')"
}
summary linux.lnk >linux.txt
summary windows.lnk >windows.txt
cat windows.txt
if ! diff -u linux.txt windows.txt; then
  echo "the two writers disagree"
  exit 1
fi
[ "$(wc -l <linux.txt)" -eq 5 ] || { echo "a field is missing"; exit 1; }
echo "the two writers agree"
