#!/usr/bin/env bash
# Times the FAT quick scan against The Sleuth Kit's `fls -rd` (which lists the
# deleted entries of a FAT volume) on the same generated image, in the same
# run, and prints the ratio of the median times.
#   bench/fat_quick_vs_fls.sh [BUILD_DIR] [RUNS]
# BUILD_DIR must have been configured with -DKESTROVA_BUILD_BENCH=ON (a
# Release build: -DCMAKE_BUILD_TYPE=Release). The image: 320 MiB FAT32 (enough
# clusters for every tool to take it for FAT32) with 4 KiB clusters, 2,200
# folders of 10 files each in 20 groups; 19 groups are deleted as whole trees
# and half the files of the last group one by one, so 21,450 files are
# deleted, in 2,200 folders. It is made once and kept in
# ${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}.
# Both programs read the image from the page cache (warmed before timing);
# the runs alternate so that both see the same machine load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-5}
cli=$build/kestrova
bench=$build/bench/kestrova_fat_quick_bench
cache=${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}
image=$cache/fat32-20k-deleted.img
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C.UTF-8 TZ=UTC
PATH=$PATH:/usr/sbin:/sbin

for tool in fls mkfs.fat mcopy mdel mdeltree python3; do
  command -v "$tool" >/dev/null || { echo "fat_quick_vs_fls: needs $tool"; exit 1; }
done
[ -x "$cli" ] || { echo "fat_quick_vs_fls: no kestrova binary at $cli"; exit 1; }

make_image() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  python3 - "$work/tree" <<'EOF'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20000)
for g in range(20):
    for d in range(110):
        folder = os.path.join(root, 'G%02d' % g, 'D%03d' % d)
        os.makedirs(folder)
        for f in range(10):
            with open(os.path.join(folder, 'F%d.BIN' % f), 'wb') as out:
                out.write(rng.randbytes(300 + 300 * f))
EOF
  mkfs.fat -C -F 32 -s 8 -n BENCH "$work/image" 327680 >/dev/null
  mcopy -s -i "$work/image" "$work"/tree/* ::/
  # shellcheck disable=SC2046  # one argument per group and per pattern
  mdeltree -i "$work/image" $(for g in $(seq -w 0 18); do echo "::/G$g"; done)
  # shellcheck disable=SC2046
  mdel -i "$work/image" $(for d in $(seq -w 0 109); do echo "::/G19/D$d/F[0-4].BIN"; done)
  mkdir -p "$cache"
  mv -f "$work/image" "$image"
}

[ -f "$image" ] || make_image

export KESTROVA_HOME
KESTROVA_HOME=$(mktemp -d)
trap 'rm -rf "$KESTROVA_HOME"' EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Warm the cache and count what each finds.
fls_found=$(fls -rd "$image" | grep -c '^r/r')
ours=$("$cli" scan --quick "$image" | tail -n 1)
echo "image: $image ($(du -h "$image" | cut -f1))"
echo "fls -rd: $fls_found deleted file entries; kestrova scan --quick: $ours"

: >"$KESTROVA_HOME/fls.times"
: >"$KESTROVA_HOME/cli.times"
for ((i = 0; i < runs; i++)); do
  t0=$(now_ns); fls -rd "$image" >/dev/null; t1=$(now_ns)
  echo $(((t1 - t0) / 1000)) >>"$KESTROVA_HOME/fls.times"
  t0=$(now_ns); "$cli" scan --quick "$image" >/dev/null; t1=$(now_ns)
  echo $(((t1 - t0) / 1000)) >>"$KESTROVA_HOME/cli.times"
done
fls_us=$(median <"$KESTROVA_HOME/fls.times")
cli_us=$(median <"$KESTROVA_HOME/cli.times")
echo "median of $runs runs: fls -rd $((fls_us / 1000)) ms, kestrova scan --quick (scan + tree listing) $((cli_us / 1000)) ms"
awk -v a="$cli_us" -v b="$fls_us" 'BEGIN {printf "ratio kestrova scan --quick / fls -rd: %.2f (below 1: faster)\n", a / b}'

if [ -x "$bench" ]; then
  KESTROVA_BENCH_FAT_IMAGE=$image "$bench" --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median|Benchmark'
fi
