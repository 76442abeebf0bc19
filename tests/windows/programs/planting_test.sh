#!/usr/bin/env bash
# Nothing put beside a program runs with it. Under Wine, which searches as Windows does and is
# told to prefer a native copy of each planted name: a fake DLL for every imported DLL that is
# not a Known DLL, a fake cmd.exe and netsh.exe, beside each program and in its working folder,
# and an openssl.cnf that loads a fake module where the executable's OPENSSLDIR points. Each
# fake leaves "<its path>.ran" when it runs. install.exe runs from a media, vexinstall.exe from
# the installed folder (unattended, then with its window), client.exe from the same shared
# folder (unattended).
#
#   planting_test.sh TOP BIN PLANTED-DLL PLANTED-PROGRAM DELAY-LOADED-LIBRARY...
set -euo pipefail
top="$1" bin="$2" planted_dll="$3" planted_program="$4"
shift 4
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all WINEARCH=win64
mkdir -p "$HOME"
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

# The names to plant: the delay-loaded ones, and whatever a program imports directly that
# Windows does not load from its own \KnownDlls (imports_test.sh names the DLLs of Windows).
known=" kernel32 ntdll user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 imm32 ws2_32 shlwapi
  setupapi msvcrt normaliz wldap32 shcore rpcrt4 combase sechost psapi imagehlp gdiplus msctf nsi
  clbcatq coml2 difxapi "
declare -A names=()
for library in "$@"; do
  case "$library" in
  winspool) names[winspool.drv]=1 ;;
  *) names[$library.dll]=1 ;;
  esac
done
for program in install vexinstall client; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$bin/$program.exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z'); do
    [[ "$dll" == api-ms-win-* || "$known" == *" ${dll%.dll} "* ]] || names[$dll]=1
  done
done
# A Known DLL's own imports come from System32 with it on Windows; Wine's copies of the Known
# DLLs import a few of the planted names (its user32 imports version.dll) and load them before
# any program code runs. Those say nothing of the programs: they are not planted, and listed.
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
declare -A seen=()
queue=()
for program in install vexinstall client; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$bin/$program.exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z'); do
    [[ "$known" == *" ${dll%.dll} "* ]] && queue+=("$dll")
  done
done
while ((${#queue[@]})); do
  dll="${queue[0]}"
  queue=("${queue[@]:1}")
  [ -z "${seen[$dll]:-}" ] || continue
  seen[$dll]=1
  [ -f "$wine_dlls/$dll" ] || continue
  queue+=($(x86_64-w64-mingw32-objdump -p "$wine_dlls/$dll" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z'))
done
# Wine's user32 also loads uxtheme.dll by name while the process starts, before the program's
# entry point can restrict the search (seen with WINEDEBUG=+module).
seen[uxtheme.dll]=1
with_known=""
for dll in "${!names[@]}"; do
  if [ -n "${seen[$dll]:-}" ]; then
    with_known+=" $dll"
    unset "names[$dll]"
  fi
done
[ -z "$with_known" ] || echo "loaded with Wine's Known DLLs, not planted:$with_known"

overrides=""
for dll in "${!names[@]}"; do overrides+="${overrides:+,}${dll%.dll}"; done
export WINEDLLOVERRIDES="$overrides,cmd.exe,netsh.exe=n,b;mscoree,mshtml=;winemenubuilder.exe=d"
echo "planted: ${!names[*]} cmd.exe netsh.exe"

plant() { # plant FOLDER
  mkdir -p "$1"
  for dll in "${!names[@]}"; do cp "$planted_dll" "$1/$dll"; done
  cp "$planted_program" "$1/cmd.exe"
  cp "$planted_program" "$1/netsh.exe"
}

# The display comes first: Wine's desktop process, started with the first program, draws every
# later window of this prefix and keeps no driver when it started without a display.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  answered=no
  for _ in $(seq 1 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && answered=yes && break
    sleep 0.1
  done
  [ "$answered" = yes ] || { echo "FAIL the display $DISPLAY never answered"; exit 1; }
fi
wine wineboot -i >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
plant "$drive_c/work"
run() { # run PROGRAM ARGUMENT...: from C:\work, as an administrator's console would
  (cd "$drive_c/work" && timeout 300 wine "$@" >>"$work/runs.log" 2>&1) || true
}

# OpenSSL's folder, as compiled into the download centre; a path without a drive is on the
# current one (C: here).
openssldir="$(strings -n 6 "$bin/vexinstall.exe" | grep -iE '^([A-Za-z]:)?/.*/ssl$' | head -n 1 || true)"
if [ -z "$openssldir" ]; then
  fail "vexinstall.exe: no OpenSSL folder found among its strings"
else
  folder="$drive_c/${openssldir#[A-Za-z]:}"
  mkdir -p "$folder"
  cp "$planted_dll" "$drive_c/work/module.dll"
  printf '%s\n' "openssl_conf = planted" "[planted]" "providers = planted_providers" \
    "[planted_providers]" "planted = planted_module" "[planted_module]" \
    'module = C:\work\module.dll' "activate = 1" >"$folder/openssl.cnf"
  echo "openssl.cnf planted in $openssldir"
fi

# No install folder of the build machine's libraries stays in a program (a source file's name
# in a message reads nothing). Qt's prefix is reached only through its settings, which the
# qt.conf inside each program replaces.
cache="${VEXCD_WINDOWS_DEPS:-/var/cache/vexcd-windows-deps}"
for program in install vexinstall client; do
  while IFS= read -r path; do
    fail "$program.exe names $path, a folder of the build machine"
  done < <(strings -n 6 "$bin/$program.exe" | grep -oE "$cache/[^/\"]+-[0-9a-f]{12}(/[^\" ]*)?" |
    grep -v "^$cache/qt6-base-" | sort -u)
done

# install.exe from a media.
bash "$top/scripts/windows-media.sh" --out "$drive_c/media" --bin "$bin" >/dev/null
plant "$drive_c/media"
printf '%s\r\n' "[Etablissement]" "Nom de l'établissement = Lycée des Moulins" \
  "Adresse de l'établissement = 3 rue des Écoles" "Code Postal = 69001" "Ville = Lyon" \
  "N° d'établissement RNE = 0690001A" "Téléphone = 04 00 00 00 00" "Fax = " \
  "e-mail = secretariat@lycee.example" >"$drive_c/details.ini"
run 'C:\media\install.exe' /quiet /accept '/dir=C:\Chronalis' '/details=C:\details.ini' /nodownload
installed="$drive_c/Chronalis"
if [ ! -f "$installed/vexinstall.exe" ] || [ ! -f "$installed/client.exe" ]; then
  fail "install.exe /quiet installed nothing (its output: $(tail -c 600 "$work/runs.log"))"
else
  # The download centre and the client from the installed, shared folder.
  plant "$installed"
  run 'C:\Chronalis\vexinstall.exe' /quiet
  run 'C:\Chronalis\client.exe' /quiet
  # The window, as a user opens it: its drawing libraries load once it shows.
  (cd "$drive_c/work" && wine 'C:\Chronalis\vexinstall.exe' >>"$work/runs.log" 2>&1 &)
  shown=no
  for _ in $(seq 1 120); do
    if xdotool search --onlyvisible --name "Centre de téléchargement" >/dev/null 2>&1; then
      shown=yes
      break
    fi
    sleep 1
  done
  [ "$shown" = yes ] || fail "the download centre's window never showed"
  wineserver -k 2>/dev/null || true
fi

while IFS= read -r -d '' marker; do
  ran="${marker%.ran}"
  fail "${ran#"$drive_c"/} ran: $(tr -d '\0' <"$marker" | head -c 200)"
done < <(find "$drive_c" -iname '*.ran' -print0)
[ "$failed" = 1 ] || echo "ok   nothing planted ran"
exit "$failed"
