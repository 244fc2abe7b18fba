#!/usr/bin/env bash
# Images a loop device with `kestrova image` and with `dd bs=64K` in the same
# run and prints how fast the one is against the other (needs root).
#   bench/image_vs_dd.sh [SIZE_MIB] [KESTROVA_BINARY]
# Each copy runs ROUNDS times (default 5), alternating, with the page cache
# dropped before every run so that both read from the medium; the median and
# the best times are compared (the best is the steadier figure on a machine
# that other work shares). A ratio of 1.00 means as fast as dd; >= 0.90 is
# the goal.
set -euo pipefail
size_mib=${1:-1024}
root=$(cd "$(dirname "$0")/.." && pwd)
kestrova=${2:-${KESTROVA_BIN:-$root/build/kestrova}}
[ "$(id -u)" -eq 0 ] || { echo "image_vs_dd: needs root (loop devices, dropping caches)"; exit 0; }
[ -x "$kestrova" ] || { echo "image_vs_dd: no kestrova binary at $kestrova"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kestrova-bench-XXXXXX")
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

run() { # NAME COMMAND...: prints seconds taken
  rm -f "$work/out.img" "$work/out.img.badmap"
  sync
  [ $can_drop = 1 ] && echo 3 >/proc/sys/vm/drop_caches
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  cmp -s "$work/out.img" "$work/source.img" || { echo "image_vs_dd: $1 made a wrong copy" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }' 
}

rounds=${ROUNDS:-5}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((${#@} + 1) / 2))p"; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

k=() d=()
for _ in $(seq "$rounds"); do
  k+=("$(run "$kestrova" image "$loop" "$work/out.img")")
  d+=("$(run dd if="$loop" of="$work/out.img" bs=64K)")
done
km=$(median "${k[@]}")
dm=$(median "${d[@]}")
kb=$(best "${k[@]}")
db=$(best "${d[@]}")
mode=$([ $can_drop = 1 ] && echo "cold cache" || echo "warm cache (could not drop caches)")
printf 'image_vs_dd: %d MiB from %s, %s\n' "$size_mib" "$loop" "$mode"
printf '  kestrova image: %6.2f s  (%7.1f MiB/s)  runs: %s\n' "$km" "$(awk -v s="$size_mib" -v t="$km" 'BEGIN { print s / t }')" "${k[*]}"
printf '  dd bs=64K:      %6.2f s  (%7.1f MiB/s)  runs: %s\n' "$dm" "$(awk -v s="$size_mib" -v t="$dm" 'BEGIN { print s / t }')" "${d[*]}"
printf '  speed ratio kestrova/dd: %.2f (medians), %.2f (best runs)\n' \
  "$(awk -v d="$dm" -v k="$km" 'BEGIN { print d / k }')" "$(awk -v d="$db" -v k="$kb" 'BEGIN { print d / k }')"
