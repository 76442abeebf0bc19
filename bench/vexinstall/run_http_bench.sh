#!/usr/bin/env bash
# HTTP download of a 1 GB package from the local vendor test server: the download centre's
# client against `curl -o`, 5 runs each (median), and the client's peak resident memory.
#   bash bench/vexinstall/run_http_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build/release}
bench="$build/bench/vexinstall/bench_http_download"
[ -x "$bench" ] || { echo "build $bench first (release preset)" >&2; exit 1; }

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

# Both start from an empty folder: truncating an old 1 GB file would be timed otherwise.
hyperfine --runs 5 --warmup 1 --export-json "$work/hyperfine.json" \
  --prepare "rm -f $work/out/curl.exe $work/out/vex.exe" \
  -n "curl -o" "curl -s -f -o $work/out/curl.exe $url" \
  -n "TTelechargementHttp" "$bench 127.0.0.1 $port package.exe $work/out/vex.exe"
cmp "$work/state/root/vex/sv/package.exe" "$work/out/vex.exe"

/usr/bin/python3 - "$work/hyperfine.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
curl, vex = results["curl -o"], results["TTelechargementHttp"]
print(f"median: curl -o {curl:.3f} s, TTelechargementHttp {vex:.3f} s, ratio {vex / curl:.3f} (target <= 1.05)")
PY
/usr/bin/time -v "$bench" 127.0.0.1 "$port" package.exe "$work/out/vex.exe" 2> "$work/time.txt"
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "peak resident memory of the download: $((rss / 1024)) MB (target <= 32 MB)"
