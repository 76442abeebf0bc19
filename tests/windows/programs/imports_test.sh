#!/usr/bin/env bash
# The shipped executables stand alone: every DLL they import is one of Windows' own, so that
# nothing (Qt, the C++ runtime, OpenSSL, curl) has to be shipped beside them. The suite's own
# programs (after --known-dlls-only) import directly only Known DLLs, which the loader never
# takes from the program's folder; the others are delay-loaded (src/windows/CMakeLists.txt).
#
#   imports_test.sh EXE... [--known-dlls-only EXE...]
set -euo pipefail
system_dlls=(kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 comctl32 winspool.drv
  imm32 winmm ws2_32 crypt32 uxtheme dwmapi version shlwapi winhttp netapi32 userenv wtsapi32
  d2d1 dwrite d3d9 d3d11 d3d12 dxgi setupapi authz msvcrt bcrypt ncrypt secur32 normaliz wldap32
  iphlpapi dnsapi mpr shcore ntdll rpcrt4)
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10 and 11, with
# ntdll, which is always loaded first.
known_dlls=(kernel32 ntdll user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 imm32 ws2_32
  shlwapi setupapi msvcrt normaliz wldap32 shcore rpcrt4 combase sechost psapi imagehlp gdiplus
  msctf nsi clbcatq coml2 difxapi)
system=" ${system_dlls[*]} "
known=" ${known_dlls[*]} "
failed=0
only_known=no
for exe in "$@"; do
  if [ "$exe" = --known-dlls-only ]; then
    only_known=yes
    continue
  fi
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || { echo "FAIL $exe: no import table read"; failed=1; continue; }
  for dll in $imports; do
    name="${dll%.dll}"
    # api-ms-win-*: the system's API sets (Windows 8 and later).
    [[ "$dll" == api-ms-win-* ]] && continue
    if [[ "$system" != *" $name "* && "$system" != *" $dll "* ]]; then
      echo "FAIL $(basename "$exe") imports $dll, which Windows does not have"
      failed=1
    elif [ "$only_known" = yes ] && [[ "$known" != *" $name "* ]]; then
      echo "FAIL $(basename "$exe") imports $dll when it starts, which Windows looks for in the" \
        "program's folder first: delay-load it (src/windows/CMakeLists.txt)"
      failed=1
    fi
  done
  echo "$(basename "$exe"): $(echo $imports)"
done
exit "$failed"
