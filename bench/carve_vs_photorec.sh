#!/usr/bin/env bash
# Times carving a 1 GiB image against PhotoRec (`photorec /cmd IMAGE
# options,paranoid,search`, Debian package testdisk) on the same image, in
# the same run, and prints the ratio of their throughputs.
#   bench/carve_vs_photorec.sh [BUILD_DIR] [RUNS]
# BUILD_DIR must have been configured with -DKESTROVA_BUILD_BENCH=ON (a
# Release build: -DCMAKE_BUILD_TYPE=Release); kestrova_carve_bench sweeps the
# image in 64 KiB chunks through the carving engine as the deep scan does.
# The image is made once and kept in ${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}:
# the carving fixture (make_carve.sh: some fifty sample files of thirty
# types, back to back, cut short, between random data and metadata) and
# 1 MiB of random data, repeated to 1 GiB. Both programs read it from the
# page cache (warmed before timing); the runs alternate so that both see the
# same machine load. PhotoRec also writes the files it recovers; the carver
# writes its records only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-3}
bench=$build/bench/kestrova_carve_bench
cache=${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}
fixtures=${KESTROVA_FIXTURES:-$cache/fixtures}
image=$cache/carve-1g.img

command -v photorec >/dev/null || { echo "carve_vs_photorec: needs photorec (apt-get install testdisk)"; exit 1; }
command -v python3 >/dev/null || { echo "carve_vs_photorec: needs python3"; exit 1; }
[ -x "$bench" ] || { echo "carve_vs_photorec: no benchmark at $bench (configure with -DKESTROVA_BUILD_BENCH=ON)"; exit 1; }

mkdir -p "$cache"
if [ ! -s "$image" ]; then
  [ -s "$fixtures/carve-512.img" ] || bash "$root/tests/fixtures/make_carve.sh" "$fixtures"
  python3 - "$fixtures/carve-512.img" "$image.tmp" <<'PY'
import random, sys
unit = open(sys.argv[1], "rb").read()
rng = random.Random(1)
size, done = 1 << 30, 0
with open(sys.argv[2], "wb") as out:
    while done < size:
        piece = (unit + rng.randbytes(1 << 20))[: size - done]
        out.write(piece)
        done += len(piece)
PY
  mv "$image.tmp" "$image"
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kestrova-carve-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cat "$image" >/dev/null  # into the page cache

seconds() { # COMMAND...: prints the seconds it took
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 </dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
carve() { KESTROVA_BENCH_CARVE_IMAGE="$image" "$bench" --benchmark_filter=BM_CarveImage; }
photorec_run() { (cd "$work" && rm -rf out.* photorec.log && photorec /log /d "$work/out" /cmd "$image" options,paranoid,search); }

k=() p=()
for _ in $(seq "$runs"); do
  k+=("$(seconds carve)")
  p+=("$(seconds photorec_run)")
done
km=$(median "${k[@]}")
pm=$(median "${p[@]}")
found=$(KESTROVA_BENCH_CARVE_IMAGE="$image" "$bench" --benchmark_filter=BM_CarveImage --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_CarveImage/ { print $(NF-1) }')
recovered=$(find "$work"/out.* -type f 2>/dev/null | wc -l)
mib() { awk -v t="$1" 'BEGIN { printf "%.1f", 1024 / t }'; }
printf 'carve_vs_photorec: 1024 MiB image in the page cache, %d runs each\n' "$runs"
printf '  kestrova carving: %7.2f s  (%7.1f MiB/s)  files: %s  runs: %s\n' "$km" "$(mib "$km")" "${found:-?}" "${k[*]}"
printf '  photorec:         %7.2f s  (%7.1f MiB/s)  files: %s  runs: %s\n' "$pm" "$(mib "$pm")" "$recovered" "${p[*]}"
printf '  throughput ratio kestrova/photorec: %.2f\n' "$(awk -v p="$pm" -v k="$km" 'BEGIN { print p / k }')"
