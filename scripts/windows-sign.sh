#!/usr/bin/env bash
# Signs Windows executables in place with an Authenticode signature (SHA-256), with Debian's
# osslsigncode.
#   scripts/windows-sign.sh CERT.pem KEY.pem FILE.exe...
# CERT.pem may hold the chain (signing certificate first). No time stamp: the signing machine
# may be offline; a time stamp server can be added with VEX_TIMESTAMP_URL.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 CERT.pem KEY.pem FILE.exe..." >&2; exit 2; }
cert="$1" key="$2"
shift 2
for file in "$@"; do
  signed="$file.signing.$$" # osslsigncode writes a new file only
  rm -f "$signed"
  timestamp=()
  [ -z "${VEX_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$VEX_TIMESTAMP_URL")
  if ! osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Chronalis" \
    -i "https://www.vexcd.fr/" "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null; then
    rm -f "$signed"
    echo "windows-sign: cannot sign $file" >&2
    exit 1
  fi
  chmod --reference="$file" "$signed"
  mv -f "$signed" "$file"
done
