#!/usr/bin/env bash
# Quick scan of an NTFS image against The Sleuth Kit's "fls -rd" (every
# deleted entry, recursively) on the same image in the same run: wall time
# (median of RUNS runs after a warm-up of each) and peak memory of both, from
# /usr/bin/time -v.
#   ntfs_scan_vs_fls.sh BENCH_BINARY IMAGE [RUNS]
# The image comes from bench/make_ntfs_bench_image.sh.
set -euo pipefail
bench=${1:?usage: ntfs_scan_vs_fls.sh BENCH_BINARY IMAGE [RUNS]}
image=${2:?usage: ntfs_scan_vs_fls.sh BENCH_BINARY IMAGE [RUNS]}
runs=${3:-5}
command -v fls >/dev/null || { echo "fls (sleuthkit) is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure NAME COMMAND...: one run; appends "seconds kib" to $work/NAME.
measure() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/time" "$@" >"$work/$name.out"
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { kib = $2 }
              END { printf "%.3f %d\n", s, kib }' "$work/time" >>"$work/$name"
}
median() { sort -n -k1,1 "$1" | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'; }

cat "$image" >/dev/null  # both read a warm page cache
measure warm-kestrova "$bench" "$image"
measure warm-fls fls -rd "$image"
: >"$work/kestrova"
: >"$work/fls"
for _ in $(seq 1 "$runs"); do
  measure kestrova "$bench" "$image"
  measure fls fls -rd "$image"
done
read -r ks _ <<<"$(median "$work/kestrova")"
read -r fs _ <<<"$(median "$work/fls")"
echo "image:            $image ($(du -h "$image" | cut -f1))"
echo "kestrova scan:    $(cat "$work/kestrova.out")"
echo "fls -rd:          $(wc -l <"$work/fls.out") lines"
printf 'wall time:        kestrova %.3f s, fls %.3f s, ratio kestrova/fls %.2f (median of %d)\n' \
  "$ks" "$fs" "$(awk -v a="$ks" -v b="$fs" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$runs"
printf 'peak memory:      kestrova %d KiB, fls %d KiB\n' "$(sort -n -k2,2 "$work/kestrova" | tail -1 | cut -d' ' -f2)" \
  "$(sort -n -k2,2 "$work/fls" | tail -1 | cut -d' ' -f2)"
