#!/usr/bin/env bash
# HTTP download of a 1 GB package from the local vendor test server: the download centre's
# client against `curl -o`, alternating (median and spread), and the client's peak resident
# memory.
#   bash bench/vexinstall/run_http_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build/release}
bench="$build/bench/vexinstall/bench_download"
vexsign="$build/bin/vexsign"
[ -x "$bench" ] && [ -x "$vexsign" ] || { echo "build $bench and $vexsign first (release preset)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/state/root/vex/sv" "$work/out"
head -c 1G /dev/urandom > "$work/state/root/vex/sv/package.exe"

/usr/bin/python3 "$top/tests/fixtures/vendor_server.py" --state "$work/state" \
  --ftp-password bench --log "$work/server.log" > "$work/ready" &
server=$!
for _ in $(seq 300); do grep -q '^READY' "$work/ready" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^READY //p' "$work/ready" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["http_port"])')
url="http://127.0.0.1:$port/sv/package.exe"
# The download centre takes only signed packages.
"$vexsign" --key "$work/state/signing-key.pem" --version 14.0.3 "$work/state/root/vex/sv/package.exe"
key="$work/state/signing-pub.pem"

# Rounds of A B B A; both start from an empty folder (truncating an old 1 GB file would be
# timed otherwise), and each download is compared with the package.
/usr/bin/python3 "$top/bench/alternate.py" --rounds 3 \
  --prepare "rm -f $work/out/curl.exe $work/out/vex.exe" \
  --check "if [ \"\$VEX_SIDE\" = a ]; then cmp $work/state/root/vex/sv/package.exe $work/out/vex.exe; else cmp $work/state/root/vex/sv/package.exe $work/out/curl.exe; fi" \
  --name-a "TTelechargementHttp" --a "$bench http 127.0.0.1 $port package.exe $work/out/vex.exe $key" \
  --name-b "curl -o" --b "curl -s -f -o $work/out/curl.exe $url" \
  --target 1.05
rm -f "$work/out/vex.exe"
/usr/bin/time -v "$bench" http 127.0.0.1 "$port" package.exe "$work/out/vex.exe" "$key" 2> "$work/time.txt"
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "peak resident memory of the download: $((rss / 1024)) MB (target <= 32 MB)"
