#!/usr/bin/env bash
# The demo: builds the suite, makes an installation media from the programs it built, starts
# the local vendor servers (web and FTP with TLS) with signed demonstration packages, and
# installs the product in a relocated root (build/demo/root; nothing outside build/demo is
# touched).
#  - With a display: `install` starts from the media for you to use.
#  - Without one (CI, a server), or with DEMO_WALKTHROUGH=1: a scripted walk-through under
#    Xvfb of the whole suite, every page photographed into build/demo/shots (index.html shows
#    them in order, summary.txt says what was checked). It exits non-zero when a check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j 2 --target install_program vexinstall_program client_program \
  vexsign walkthrough

bin="$top/build/release/bin"
demo="$top/build/demo"
root="$demo/root"       # the server the product is installed on
station="$demo/poste"   # a workstation of the school network
shots="$demo/shots"
rm -rf "$demo"
for machine in "$root" "$station"; do
  mkdir -p "$machine/var/lib/vexcd" "$machine/usr/local/lib" "$machine/opt" "$machine/Desktop" \
           "$machine/srv"
done
mkdir -p "$shots"
export VEXCD_RACINE="$root"
py=/usr/bin/python3 # Debian's: the vendor servers need its pyftpdlib and OpenSSL bindings

# The local vendor servers, on free ports, until the script ends. The FTP password is the
# default of the download centre's setting, so the media's settings do not carry it.
ftp_password=qa71zr93
cat > "$demo/scenario.json" <<'JSON'
{"versions": {"*": "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse><version>14.0.3</version><date>02/09/2024</date><dateversion>09/09/2024</dateversion></reponse>\n"}}
JSON
coproc VENDOR { exec "$py" tests/fixtures/vendor_server.py --state "$demo/vendor" \
  --http-port 0 --ftp-port 0 --ftp-password "$ftp_password" --scenario "$demo/scenario.json" \
  --log "$demo/vendor.log"; }
vendor_pid=$VENDOR_PID
trap 'kill "$vendor_pid" 2>/dev/null || true' EXIT
read -r ready <&"${VENDOR[0]}"
field() { "$py" -c 'import json,sys; print(json.loads(sys.argv[1][6:])[sys.argv[2]])' "$ready" "$1"; }
http_port=$(field http_port) ftp_port=$(field ftp_port)

# Signed demonstration packages on the vendor's side, and the media.
"$py" tests/fixtures/make_media.py packages --out "$(field packages)" --vexsign "$bin/vexsign" \
  --key "$(field signing_private_key)" > /dev/null
media=$("$py" tests/fixtures/make_media.py media --out "$demo/media" --install "$bin/install" \
  --vexinstall "$bin/vexinstall" --client "$bin/client" --web-port "$http_port" \
  --ftp-port "$ftp_port" --ca "$(field ca)" --public-key "$(field signing_public_key)")

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ -z "${DEMO_WALKTHROUGH:-}" ]; then
  echo "Installation media: $media"
  echo "Relocated root:     $root (the product goes to $root/srv/Chronalis)"
  echo "Vendor servers:     http://127.0.0.1:$http_port, ftp://127.0.0.1:$ftp_port (log: $demo/vendor.log)"
  "$media/install"
  echo "The vendor servers stop now. Relocated root: $root"
  exit 0
fi

export DEMO_BIN="$bin" DEMO_MEDIA="$media" DEMO_ROOT="$root" DEMO_STATION="$station" \
  DEMO_SHOTS="$shots" DEMO_HTTP_PORT="$http_port"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash scripts/walkthrough.sh || status=$?

"$py" scripts/walkthrough_index.py "$shots"
echo
cat "$shots/summary.txt"
echo
echo "Pictures of every page: $shots/index.html"
echo "Relocated roots: $root (server), $station (workstation); vendor log: $demo/vendor.log"
if [ "$status" -ne 0 ] || grep -q '^ÉCHEC' "$shots/summary.txt"; then
  echo "The walk-through FAILED."
  exit 1
fi
echo "The walk-through passed."
