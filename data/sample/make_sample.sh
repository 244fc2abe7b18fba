#!/usr/bin/env bash
# Regenerates sample.img.gz: a 4 MiB FAT16 volume with a few photos, text
# files and folders, some of them then deleted so a quick scan has something
# to find. Needs dosfstools, mtools, ImageMagick and gzip; no root.
#
#   make_sample.sh [OUT_DIR]   (default: the folder of this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}

export SOURCE_DATE_EPOCH=1700000000 TZ=UTC LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
PATH=$PATH:/usr/sbin:/sbin
# The real ImageMagick, not any wrapper earlier on the PATH.
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
t=$work/tree
mkdir -p "$t/DOCS" "$t/PHOTOS" "$t/OLD"

cat >"$t/README.TXT" <<'EOF'
Sample volume for trying out recovery.
Some photos and documents on this volume were deleted on purpose.
EOF
cat >"$t/DOCS/LETTER.TXT" <<'EOF'
Dear reader,
this letter stays on the volume; it is never deleted.
EOF
for i in $(seq 1 60); do echo "Item $i: check the backup of folder $((i % 7)) before Friday."; done >"$t/DOCS/Meeting notes.txt"
for i in $(seq 1 40); do echo "Quarter $((i % 4 + 1)), line $i, total $((i * 137 % 1000))"; done >"$t/OLD/REPORT.TXT"
{
  echo "month,amount"
  for m in $(seq 1 12); do echo "$m,$((m * 311 % 997))"; done
} >"$t/OLD/Budget 2023.csv"

# Pictures without time or tool stamps, so the same bytes come out every run.
"$im" -seed 7 -size 240x160 plasma:orange-purple -strip -quality 85 "$t/PHOTOS/SUNSET.JPG"
"$im" -size 96x64 gradient:navy-skyblue -strip -define png:exclude-chunks=date,time \
  "$t/PHOTOS/Blue gradient.png"
"$im" -size 48x48 xc:seagreen -fill white -draw 'circle 24,24 24,8' -strip \
  -define png:exclude-chunks=date,time "$t/PHOTOS/KEPT.PNG"
find "$t" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

img=$work/sample.img
mkfs.fat -C --invariant -F 16 -s 1 -i 5a3b1e00 -n SAMPLE "$img" 4096 >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
for d in DOCS OLD PHOTOS; do mmd -i "$img" "::/$d"; done
for f in README.TXT DOCS/LETTER.TXT "DOCS/Meeting notes.txt" OLD/REPORT.TXT "OLD/Budget 2023.csv" \
  PHOTOS/SUNSET.JPG "PHOTOS/Blue gradient.png" PHOTOS/KEPT.PNG; do
  mcopy -i "$img" -m "$t/$f" "::/$f"
done

mdel -i "$img" "::/DOCS/Meeting notes.txt" ::/PHOTOS/SUNSET.JPG "::/PHOTOS/Blue gradient.png"
mdeltree -i "$img" ::/OLD

gzip -n -9 <"$img" >"$out/sample.img.gz.tmp"
mv -f "$out/sample.img.gz.tmp" "$out/sample.img.gz"
