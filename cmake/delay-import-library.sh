#!/usr/bin/env bash
# delay-import-library.sh DLLTOOL NM IMPORT-LIBRARY OUTPUT
# A delay-import library for the DLL of a mingw-w64 import library: the same functions, bound at
# their first call rather than when the program starts. Data exports cannot be delay-loaded and
# are left out (a program that imports one fails to link, which says so).
set -euo pipefail
dlltool="$1" nm="$2" import="$3" out="$4"
dll="$("$dlltool" --identify "$import")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{
  printf 'LIBRARY "%s"\nEXPORTS\n' "$dll"
  # A function has its thunk (T name) beside its import address (I __imp_name).
  "$nm" -g --defined-only "$import" | awk '
    $2 == "T" { thunk[$3] = 1 }
    $2 == "I" && $3 ~ /^__imp_/ { imported[substr($3, 7)] = 1 }
    END { for (name in imported) if (name in thunk) print name }' | LC_ALL=C sort
} >"$work/exports.def"
"$dlltool" --input-def "$work/exports.def" --dllname "$dll" --output-delaylib "$work/lib.a"
mv "$work/lib.a" "$out"
