#!/usr/bin/env bash
# Times a deep scan of a 1 GiB mixed image against PhotoRec (`photorec /cmd
# IMAGE options,paranoid,search`, Debian package testdisk) on the same image,
# in the same run, and prints the ratio of their throughputs.
#   bench/deep_vs_photorec.sh [BUILD_DIR] [RUNS]
# BUILD_DIR holds the kestrova command line program of a Release build
# (cmake -DCMAKE_BUILD_TYPE=Release -DKESTROVA_WERROR=OFF -DKESTROVA_BUILD_GUI=OFF; default
# build-deep-bench). The deep scan runs as `kestrova scan --restart` with a
# private working folder, so every run starts a new scan.
# The image is made once and kept in ${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}:
# random data, an NTFS and a FAT32 volume with deleted files and the carving
# fixture, repeated to 1 GiB, so that every engine of the deep scan has work
# (the image starts with random data, so the whole of it is swept). Both programs read it from the page cache (warmed before timing); the
# runs alternate so that both see the same machine load. PhotoRec also writes
# the files it recovers; the deep scan writes its scan logs only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deep-bench}
runs=${2:-3}
cli=$build/kestrova
cache=${KESTROVA_BENCH_CACHE:-/var/tmp/kestrova-bench}
fixtures=${KESTROVA_FIXTURES:-$cache/fixtures}
image=$cache/deep-mixed-1g-v2.img

command -v photorec >/dev/null || { echo "deep_vs_photorec: needs photorec (apt-get install testdisk)"; exit 1; }
command -v python3 >/dev/null || { echo "deep_vs_photorec: needs python3"; exit 1; }
[ -x "$cli" ] || { echo "deep_vs_photorec: no kestrova at $cli (build the kestrova target there)"; exit 1; }

mkdir -p "$cache"
if [ ! -s "$image" ]; then
  for f in carve-512.img ntfs-deleted.img fat32-deleted.img; do
    [ -s "$fixtures/$f" ] || bash "$root/tests/fixtures/make_all.sh" "$fixtures"
  done
  python3 - "$fixtures" "$image.tmp" <<'PY'
import random, sys
folder, path = sys.argv[1], sys.argv[2]
parts = [open(f"{folder}/{n}", "rb").read() for n in ("ntfs-deleted.img", "fat32-deleted.img", "carve-512.img")]
rng = random.Random(2)
size, done = 1 << 30, 0
with open(path, "wb") as out:
    while done < size:
        # Random data first: no file system at the start, so both programs
        # sweep the whole image rather than one volume's free space.
        for part in [rng.randbytes(8 << 20)] + parts:
            piece = part[: size - done]
            out.write(piece)
            done += len(piece)
            if done >= size:
                break
PY
  mv "$image.tmp" "$image"
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kestrova-deep-bench-XXXXXX")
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
deep() { rm -rf "$work/home" && KESTROVA_HOME="$work/home" "$cli" scan --restart "$image"; }
photorec_run() { (cd "$work" && rm -rf out.* photorec.log && photorec /log /d "$work/out" /cmd "$image" options,paranoid,search); }

k=() p=()
for _ in $(seq "$runs"); do
  k+=("$(seconds deep)")
  p+=("$(seconds photorec_run)")
done
km=$(median "${k[@]}")
pm=$(median "${p[@]}")
found=$(KESTROVA_HOME="$work/home" "$cli" scans | awk 'NR == 2 { print $3 }')
recovered=$(find "$work"/out.* -type f 2>/dev/null | wc -l)
mib() { awk -v t="$1" 'BEGIN { printf "%.1f", 1024 / t }'; }
printf 'deep_vs_photorec: 1024 MiB mixed image in the page cache, %d runs each\n' "$runs"
printf '  kestrova deep scan: %7.2f s  (%7.1f MiB/s)  records: %s  runs: %s\n' "$km" "$(mib "$km")" "${found:-?}" "${k[*]}"
printf '  photorec:           %7.2f s  (%7.1f MiB/s)  files: %s  runs: %s\n' "$pm" "$(mib "$pm")" "$recovered" "${p[*]}"
printf '  throughput ratio kestrova/photorec: %.2f\n' "$(awk -v p="$pm" -v k="$km" 'BEGIN { print p / k }')"
