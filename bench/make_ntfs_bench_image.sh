#!/usr/bin/env bash
# Makes ntfs-bench.img in CACHE_DIR: an NTFS volume filled through an ntfs-3g
# mount with about 106,000 files in folders up to eight levels deep, of which
# about 22,000 are then deleted through the mount (single files at every
# level and whole subtrees). Most files are a few hundred bytes (resident);
# every tenth holds 6 KiB. Needs root for the mount; cached.
set -euo pipefail
out=${1:?usage: make_ntfs_bench_image.sh CACHE_DIR}
name=ntfs-bench.img
[ -e "$out/$name" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "make_ntfs_bench_image.sh: needs root to mount the volume with ntfs-3g" >&2
  exit 1
fi
PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$out"
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

img="$work/$name"
truncate -s 768M "$img"
mkntfs -F -q -f -c 4096 -s 512 -L BENCH "$img" >/dev/null 2>&1
ntfs-3g "$img" "$mnt"
python3 - "$mnt" <<'EOF'
import os, random, shutil, sys
root = sys.argv[1]
rng = random.Random(20240305)
payload = bytes(rng.randrange(256) for _ in range(6144))
deleted = 0
files = 0
chains = []
for top in range(60):
    chain = [os.path.join(root, f"top{top:02d}")]
    for depth in range(1, 8):
        chain.append(os.path.join(chain[-1], f"level{depth} folder"))
    os.makedirs(chain[-1])
    for level, folder in enumerate(chain):
        for branch in range(3):
            sub = os.path.join(folder, f"branch {branch}")
            os.mkdir(sub)
            for i in range(74):
                size = 6144 if i % 10 == 0 else 100 + (i * 37) % 500
                with open(os.path.join(sub, f"file {i:03d} of {level}-{branch}.dat"), "wb") as f:
                    f.write(payload[:size])
                files += 1
        for i in range(10):
            with open(os.path.join(folder, f"note {i}.txt"), "wb") as f:
                f.write(payload[: 50 + i])
            files += 1
    chains.append(chain)
# Deleted only once everything exists, so no deleted record is taken again.
for chain in chains:
    # One whole branch per level, and two files of every other branch.
    for level, folder in enumerate(chain):
        shutil.rmtree(os.path.join(folder, "branch 2"))
        deleted += 74
        for branch in range(2):
            for i in (5, 6):
                os.remove(os.path.join(folder, f"branch {branch}", f"file {i:03d} of {level}-{branch}.dat"))
                deleted += 1
print(f"{files} files made, {deleted} deleted")
EOF
sync
umount "$mnt"
mv -f "$img" "$out/$name"
