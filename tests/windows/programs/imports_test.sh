#!/usr/bin/env bash
# The shipped executables stand alone: every DLL they import is one of Windows' own, so that
# nothing (Qt, the C++ runtime, OpenSSL, curl) has to be shipped beside them.
set -euo pipefail
system_dlls=(kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 comctl32 winspool.drv
  imm32 winmm ws2_32 crypt32 uxtheme dwmapi version shlwapi winhttp netapi32 userenv wtsapi32
  d2d1 dwrite d3d9 d3d11 dxgi setupapi authz msvcrt bcrypt secur32 normaliz wldap32 iphlpapi
  dnsapi mpr shcore ntdll rpcrt4)
known=" ${system_dlls[*]} "
failed=0
for exe in "$@"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || { echo "FAIL $exe: no import table read"; failed=1; continue; }
  for dll in $imports; do
    name="${dll%.dll}"
    # api-ms-win-*: the system's API sets (Windows 8 and later).
    [[ "$known" == *" $name "* || "$known" == *" $dll "* || "$dll" == api-ms-win-* ]] && continue
    echo "FAIL $(basename "$exe") imports $dll, which Windows does not have"
    failed=1
  done
  echo "$(basename "$exe"): $(echo $imports)"
done
exit "$failed"
