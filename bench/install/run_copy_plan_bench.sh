#!/bin/sh
# The whole copy plan against cp -r of the same trees into the same places: rounds of A B B A,
# each run from an empty destination after a sync, each output compared with a reference copy.
# Usage: run_copy_plan_bench.sh [BUILD_DIR] [ROUNDS] [BYTES]   (a release build with
# VEX_BUILD_BENCH=ON; default build/release, 3 rounds, 1 GiB in 5,000 files). The trees go to
# $TMPDIR (default /tmp); TMPDIR=/dev/shm leaves the disk out and times the work per file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
rounds=${2:-3}
bytes=${3:-$((1 << 30))}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexcd-copy-bench.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
media=$work/media
out=$work/out
ref=$work/reference
/usr/bin/python3 "$here/make_media.py" "$media" 5000 "$bytes"
echo "media: $(find "$media" -type f | wc -l) files, $(du -sh "$media" | cut -f1)"

steps="$here/copy_plan_steps.sh"
. "$steps"
empty "$ref"
cp_plan "$media" "$ref"
# The page cache is warm for both sides: the media was just read.

VEXCD_RACINE=$out/R /usr/bin/python3 "$here/../alternate.py" --rounds "$rounds" \
    --prepare ". '$steps' && empty '$out'" \
    --check "diff -r '$ref/D' '$out/D' && diff -r '$ref/R/usr/local/lib' '$out/R/usr/local/lib'" \
    --name-a "copy plan" --a "'$build/bench/install/bench_copy_plan' '$media' '$out/D' >/dev/null" \
    --name-b "cp -r" --b ". '$steps' && cp_plan '$media' '$out'" \
    --target 1.05
