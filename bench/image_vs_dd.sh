#!/usr/bin/env bash
# Images a loop device with `kestrova image` and with `dd bs=64K` in the same
# run and prints how fast the one is against the other (needs root).
#   bench/image_vs_dd.sh [SIZE_MIB] [KESTROVA_BINARY]
# Each copy runs ROUNDS times (default 6), alternating, with the page cache
# dropped before every run so that both read from the medium; the median and
# the best times are compared, as wall time and as processor time (user +
# system, the steadier figure on a machine that other work shares). A ratio
# of 1.00 means as fast as dd; >= 0.90 is the goal. BENCH_DIR (default $TMPDIR or /var/tmp) holds the source file and
# the copies; BENCH_DIR=/dev/shm keeps the disk out of the figures, which
# then compare the two programs' own cost.
set -euo pipefail
size_mib=${1:-1024}
root=$(cd "$(dirname "$0")/.." && pwd)
kestrova=${2:-${KESTROVA_BIN:-$root/build/kestrova}}
[ "$(id -u)" -eq 0 ] || { echo "image_vs_dd: needs root (loop devices, dropping caches)"; exit 0; }
[ -x "$kestrova" ] || { echo "image_vs_dd: no kestrova binary at $kestrova"; exit 1; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/var/tmp}}/kestrova-bench-XXXXXX")
loop=""
cleanup() {
  [ -n "$loop" ] && losetup -d "$loop" || true
  rm -rf "$work"
}
trap cleanup EXIT

need=$((size_mib * 3 + 64))
free=$(df -Pm "$work" | awk 'NR==2 {print $4}')
[ "$free" -ge "$need" ] || { echo "image_vs_dd: needs $need MiB free in $work, has $free"; exit 1; }

# Incompressible, non-zero data so that no layer can shortcut the copy.
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/source.img"
loop=$(losetup -r -f --show "$work/source.img")

can_drop=0
if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then can_drop=1; fi

run() { # COMMAND...: prints "wall cpu" seconds (cpu = user + system)
  rm -f "$work/out.img" "$work/out.img.badmap"
  sync
  [ $can_drop = 1 ] && echo 3 >/proc/sys/vm/drop_caches
  local times
  times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1)
  cmp -s "$work/out.img" "$work/source.img" || { echo "image_vs_dd: $1 made a wrong copy" >&2; exit 1; }
  echo "$times" | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

rounds=${ROUNDS:-6}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((${#@} + 1) / 2))p"; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

k=() d=() kc=() dc=()
one_kestrova() {
  read -r wall cpu < <(run "$kestrova" image "$loop" "$work/out.img")
  k+=("$wall") kc+=("$cpu")
}
one_dd() {
  read -r wall cpu < <(run dd if="$loop" of="$work/out.img" bs=64K)
  d+=("$wall") dc+=("$cpu")
}
# The order turns every round (ABBA): a run can pay for the writeback or
# the freeing of the copy before it, so neither program always goes first.
for round in $(seq "$rounds"); do
  if [ $((round % 2)) = 1 ]; then one_kestrova; one_dd; else one_dd; one_kestrova; fi
done
ratio() { awk -v d="$1" -v k="$2" 'BEGIN { printf "%.2f", d / k }'; }
mode=$([ $can_drop = 1 ] && echo "cold cache" || echo "warm cache (could not drop caches)")
printf 'image_vs_dd: %d MiB from %s over %s, %s, %d rounds\n' "$size_mib" "$loop" "$work" "$mode" "$rounds"
printf '  kestrova image: wall %s s, cpu %s s\n' "${k[*]}" "${kc[*]}"
printf '  dd bs=64K:      wall %s s, cpu %s s\n' "${d[*]}" "${dc[*]}"
printf '  speed ratio kestrova/dd, wall time: %s (medians), %s (best runs)\n' \
  "$(ratio "$(median "${d[@]}")" "$(median "${k[@]}")")" "$(ratio "$(best "${d[@]}")" "$(best "${k[@]}")")"
printf '  speed ratio kestrova/dd, cpu time:  %s (medians), %s (best runs)\n' \
  "$(ratio "$(median "${dc[@]}")" "$(median "${kc[@]}")")" "$(ratio "$(best "${dc[@]}")" "$(best "${kc[@]}")")"
