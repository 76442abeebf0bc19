#!/usr/bin/env bash
# The demo: builds the suite and walks its three programs in a relocated root
# (build/demo/root; nothing outside it is touched), against the local vendor test server:
#  - `install` started from a demonstration media folder (installation mode);
#  - `vexinstall` started from the installed folder: it asks the local version service which
#    version is current and opens the full package page;
#  - `client` started from the shared folder of the installation.
# Without a display each program runs under Xvfb; a screenshot of each is saved and the script
# says where. With a display, `install` is then started for you to use.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j 2 --target install_program vexinstall_program client_program vexsign

bin="$top/build/release/bin"
demo="$top/build/demo"
root="$demo/root"
rm -rf "$demo"
mkdir -p "$root/var/lib/vexcd" "$root/usr/local/lib" "$root/opt" "$root/Desktop" "$root/srv" \
         "$demo/shots"
export VEXCD_RACINE="$root"

# The local vendor servers (web and FTP with TLS), on free ports, until the script ends.
ftp_password=qa71zr93 # the default of the download centre's FTP password setting
cat > "$demo/scenario.json" <<'JSON'
{"versions": {"*": "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse><version>14.0.3</version><date>02/09/2024</date><dateversion>09/09/2024</dateversion></reponse>\n"}}
JSON
coproc VENDOR { exec /usr/bin/python3 tests/fixtures/vendor_server.py --state "$demo/vendor" \
  --http-port 0 --ftp-port 0 --ftp-password "$ftp_password" --scenario "$demo/scenario.json" \
  --log "$demo/vendor.log"; }
trap 'kill "$VENDOR_PID" 2>/dev/null || true' EXIT
read -r ready <&"${VENDOR[0]}"
field() { /usr/bin/python3 -c 'import json,sys; print(json.loads(sys.argv[1][6:])[sys.argv[2]])' "$ready" "$1"; }
http_port=$(field http_port) ftp_port=$(field ftp_port)

# Installation media: install beside "ishield" and "commun".
media="$demo/media"
mkdir -p "$media/ishield" "$media/commun"
cp "$bin/install" "$media/"

# An installed network edition: the download centre, its descriptor and its settings.
installed="$root/srv/Chronalis"
mkdir -p "$installed/dll"
cp "$bin/vexinstall" "$bin/client" "$installed/"
printf '15;8;14.0;CHRR;Chronalis R\xc3\xa9seau;\r\n' > "$installed/_logver.lic"
cat > "$installed/vexinstall.ini" <<INI
[web]
host = 127.0.0.1
port = $http_port
[ftp]
host = 127.0.0.1
port = $ftp_port
[security]
ca_file = $(field ca)
signing_public_key = $(field signing_public_key)
[network]
connect_timeout = 5
stall_timeout = 10
INI

# A shared client folder for the main product.
shared="$demo/share"
mkdir -p "$shared/dll"
cp "$bin/client" "$shared/"
printf '01;8;14.0;CHR;Chronalis;\r\n' > "$shared/_logver.lic"
echo "demo library" > "$shared/dll/chrdemo.dll"

bash scripts/screenshot.sh "$demo/shots/install.png" 3 "$media/install"
bash scripts/screenshot.sh "$demo/shots/vexinstall.png" 4 "$installed/vexinstall"
bash scripts/screenshot.sh "$demo/shots/client.png" 3 "$shared/client"

echo "Screenshots:"
echo "  install (installation media):          $demo/shots/install.png"
echo "  vexinstall (installed folder, page 1): $demo/shots/vexinstall.png"
echo "  client (shared folder, welcome page):  $demo/shots/client.png"
echo "Relocated root: $root"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$media/install"
fi
