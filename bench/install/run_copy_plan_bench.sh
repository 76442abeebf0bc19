#!/bin/sh
# The whole copy plan against cp -r of the same trees into the same places, median of 5.
# Usage: run_copy_plan_bench.sh [BUILD_DIR]   (a release build with VEX_BUILD_BENCH=ON;
# default build/release)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
work=$(mktemp -d /tmp/vexcd-copy-bench.XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
media=$work/media
out=$work/out
/usr/bin/python3 "$here/make_media.py" "$media" 5000 $((1 << 30))
sync
echo "media: $(find "$media" -type f | wc -l) files, $(du -sh "$media" | cut -f1)"

prepare="chmod -R u+w $out 2>/dev/null || true; rm -rf $out; mkdir -p $out/R/usr/local/lib $out/R/var/lib/vexcd $out/D; sync"
S=$out/R/usr/local/lib
D=$out/D
cp_plan="cp -r $media/ishield/CHRr/22/. $D/ && cp -r $media/commun/DX/. $S/ && cp -r $media/commun/DX/. $D/ && mkdir -p $D/dll && cp -r $media/commun/DX/. $D/dll/ && cp -r $media/ishield/CHRr/client/. $D/ && cp -r $media/ishield/client/. $D/ && cp -r $media/ishield/deploi/. $D/ && cp -r $media/commun/_dll/. $D/ && cp $media/commun/vexinstall.exe $D/ && cp $media/wssntconfig.ini $D/"

VEXCD_RACINE=$out/R hyperfine --runs 5 --warmup 1 --prepare "$prepare" \
    --export-json "$work/result.json" \
    -n "copy plan" "$build/bench/install/bench_copy_plan $media $D" \
    -n "cp -r" "$cp_plan"
/usr/bin/python3 - "$work/result.json" <<'PY'
import json, sys
results = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
plan, cp = results["copy plan"], results["cp -r"]
print("median copy plan %.3f s, cp -r %.3f s, ratio %.3f" % (plan["median"], cp["median"], plan["median"] / cp["median"]))
print("cpu (user+system, mean) copy plan %.3f s, cp -r %.3f s" % (plan["user"] + plan["system"], cp["user"] + cp["system"]))
PY
