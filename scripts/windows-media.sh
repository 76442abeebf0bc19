#!/usr/bin/env bash
# The Windows installation media, from the Windows programs the `windows` preset built:
#   install.exe, ishield\CHRr\22 (the product's files and "_logver.lic"), ishield\client\client.exe,
#   ishield\deploi (the administrator's guide), commun\vexinstall.exe, commun\vexinstall.ini,
#   commun\DX, commun\_dll, wssntconfig.ini, and a zip of it beside the folder.
#
#   scripts/windows-media.sh [--out DIR] [--bin DIR] [make_media.py media options...]
#
# DIR defaults to build/windows/media, the programs to build/windows/bin. The product's own
# files are the demonstration ones of tests/fixtures/make_media.py. Without vendor options the
# media's "vexinstall.ini" leaves the download centre's own settings; the walk under Wine gives
# the local vendor servers (--web-port, --ftp-port, --ca, --public-key). VEX_AUTHENTICODE_CERT
# and VEX_AUTHENTICODE_KEY sign the programs copied to the media when they are not signed yet.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$top/build/windows/media"
bin="$top/build/windows/bin"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
  --out) out="$2"; shift 2 ;;
  --bin) bin="$2"; shift 2 ;;
  *) extra+=("$1"); shift ;;
  esac
done
for program in install vexinstall client; do
  [ -f "$bin/$program.exe" ] || { echo "windows-media: $bin/$program.exe is missing (cmake --build --preset windows)" >&2; exit 1; }
done

/usr/bin/python3 "$top/tests/fixtures/make_media.py" media --windows --out "$out" \
  --install "$bin/install.exe" --vexinstall "$bin/vexinstall.exe" --client "$bin/client.exe" \
  "${extra[@]}" >/dev/null
if [ -n "${VEX_AUTHENTICODE_CERT:-}" ] && [ -n "${VEX_AUTHENTICODE_KEY:-}" ]; then
  for program in "$out/install.exe" "$out/commun/vexinstall.exe" "$out/ishield/client/client.exe"; do
    osslsigncode verify -in "$program" >/dev/null 2>&1 ||
      bash "$top/scripts/windows-sign.sh" "$VEX_AUTHENTICODE_CERT" "$VEX_AUTHENTICODE_KEY" "$program"
  done
fi

# The zip holds the media's folder itself, as it would be copied to a key or a share.
rm -f "$out.zip"
/usr/bin/python3 - "$out" "$out.zip" <<'PY'
import os, sys, zipfile
folder, archive = sys.argv[1], sys.argv[2]
base = os.path.dirname(folder)
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, base))
PY
echo "$out"
echo "$out.zip"
