#!/usr/bin/env bash
# The Windows media and the Windows demonstration packages, as scripts/windows-media.sh and
# tests/fixtures/make_media.py make them: the layout the copy plan reads, the zip, and the
# packages run under Wine (files installed beside them, the marker, 0 or 3010), signed for the
# download centre by vexsign.exe (checked by vexsign.exe) and for Windows (Authenticode).
set -euo pipefail
top="$1" bin="$2" vexsign="$3" demo_package="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wine_run="$top/cmake/wine-run.sh"
failed=0
check() { # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

bash "$top/scripts/windows-media.sh" --out "$work/media" --bin "$bin" >/dev/null
for path in install.exe ishield/CHRr/22/_logver.lic ishield/CHRr/22/chrwres.exe \
  ishield/client/client.exe commun/vexinstall.exe commun/vexinstall.ini commun/DX/vexcore.dll \
  commun/_dll/commun.dat wssntconfig.ini; do
  check "the media holds $path" test -f "$work/media/$path"
done
check "the media's text files end their lines with CR LF" grep -q $'\r$' "$work/media/wssntconfig.ini"
check "the zip holds the media's folder" \
  bash -c "unzip -Z1 '$work/media.zip' | grep -qx 'media/ishield/client/client.exe'"
check "the zip's install.exe is the built one" \
  bash -c "unzip -p '$work/media.zip' media/install.exe | cmp -s - '$bin/install.exe'"

# Packages: Authenticode with a test certificate, then the download centre's signature.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Chronalis test/O=VEXCD" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/cert-key.pem" -out "$work/cert.pem" 2>/dev/null
openssl genpkey -algorithm ed25519 -out "$work/signing-key.pem"
openssl pkey -in "$work/signing-key.pem" -pubout -out "$work/signing-pub.pem"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine_run" "$vexsign" >"$work/vexsign"
chmod +x "$work/vexsign"
/usr/bin/python3 "$top/tests/fixtures/make_media.py" packages --out "$work/packages" \
  --vexsign "$work/vexsign" --key "$work/signing-key.pem" --windows-program "$demo_package" \
  --sign "$work/cert.pem" "$work/cert-key.pem" >/dev/null
packages=(instchrr14.exe silentchrr14sv.exe chrr14sv.exe)
authenticode() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >/dev/null 2>&1; }
for p in "${packages[@]}"; do
  check "$p is signed for Windows" authenticode "$work/packages/$p"
done
check "the packages' signatures verify with vexsign.exe" \
  "$work/vexsign" --verify --pubkey "$work/signing-pub.pem" "${packages[@]/#/$work/packages/}"

run_package() { # run_package NAME EXPECTED-CODE
  local folder="$work/run-$1"
  mkdir -p "$folder"
  cp "$work/packages/$1" "$folder/"
  local code=0
  "$wine_run" "$folder/$1" || code=$?
  # Wine hands Linux the low 8 bits of the exit code (the whole code is checked by the
  # platform tests).
  check "$1 ends with $2" test "$code" -eq "$(($2 & 255))"
  check "$1 leaves its marker" grep -q "^$3 " "$folder/paquet-installe.txt"
}
run_package instchrr14.exe 0 complet
check "the full package installs the product's files" \
  test -f "$work/run-instchrr14.exe/chrwres.exe" -a -f "$work/run-instchrr14.exe/manuel/Lisez-moi.txt"
run_package silentchrr14sv.exe 0 mise-a-jour-silencieuse
run_package chrr14sv.exe 3010 mise-a-jour
exit "$failed"
