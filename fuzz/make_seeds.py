#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target under OUT/<target>/.

Pieces of the fixture images (FIXTURES, default /work/fixture-cache) where
they exist, small hand-made inputs otherwise. Deterministic; existing seeds
are overwritten. Usage: make_seeds.py OUT [FIXTURES]"""
import os
import struct
import sys

PIECE = 64 * 1024


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def head(path, size):
    with open(path, "rb") as f:
        return f.read(size)


def fixture_seeds(out, fixtures):
    # FAT volumes: the whole of the small ones, the head (boot area, FATs,
    # root folder and the first clusters) of the larger ones; a settings byte
    # in front (0: a faultless medium; 0x06: short reads).
    for name, size in (("fat12.img", 2 << 20), ("fat12-deleted.img", 2 << 20), ("fat16.img", 1 << 20),
                       ("fat16-deleted.img", 1 << 20), ("fat32-small.img", 1 << 20),
                       ("fat32-deleted.img", 2 << 20)):
        path = os.path.join(fixtures, name)
        if os.path.exists(path):
            write(out, "fat_fuzz", name, b"\x00" + head(path, size))
            write(out, "fat_formatted_fuzz", name, b"\x06" + head(path, size))
            write(out, "carve_fuzz", "boot-" + name, b"\x00" + head(path, 4096))
    for name in ("deep-fat16.img", "fat32-reformat-same.img"):
        path = os.path.join(fixtures, name)
        if os.path.exists(path):
            write(out, "fat_formatted_fuzz", name, b"\x00" + head(path, 2 << 20))
    for name in ("ntfs.img", "ntfs-deleted.img", "ntfs-formatted.img"):
        path = os.path.join(fixtures, name)
        if not os.path.exists(path):
            continue
        write(out, "fat_fuzz", name, b"\x00" + head(path, 4096))
        # The boot sector and the $MFT's first records lie in the first MiB.
        write(out, "ntfs_scan_fuzz", name, b"\x00" + head(path, 1 << 20))
        # FILE records (1024-byte aligned) found in the first 8 MiB, each
        # followed by the records after it, so attribute lists can be met.
        data = head(path, 8 << 20)
        kept = 0
        for offset in range(0, len(data) - 1024, 1024):
            if data[offset:offset + 4] == b"FILE" and kept < 24:
                write(out, "ntfs_fuzz", "%s-%d" % (name, offset), b"\x03" + data[offset:offset + 16384])
                kept += 1
    for name in ("carve-512.img", "carve-4096.img"):
        path = os.path.join(fixtures, name)
        if not os.path.exists(path):
            continue
        data = head(path, 1 << 20)
        size = 512 if "512" in name else 4096
        settings = b"\x00" if size == 512 else b"\x03"
        expected = path + ".expected"
        starts = []
        if os.path.exists(expected):
            for line in open(expected):
                fields = line.split("\t")
                if fields and fields[0].isdigit():
                    starts.append(int(fields[0]))
        for sector in starts[:64]:
            piece = data[sector * size:sector * size + PIECE]
            write(out, "carve_fuzz", "%s-%d" % (name, sector), settings + piece)


def record(name, folder, index, first_unit):
    body = struct.pack("<HiiiiiiiQQQQQQQ", 7, 1, folder, 1, 1, index, first_unit, 4096,
                       0, 0, 0, 1234, 100, 200, 0)
    return body + name.encode().ljust(260, b"\x00")


def made_seeds(out):
    # Scan log: a root holding a folder and a file, the folder holding a file.
    main = record("DIR", 1, 1, 3) + record("a.txt", 0, 2, 10) + record("b.jpg", 0, 3, 11)
    relation = b" | 0 - [1,2] | 3 - [3]"
    dirinfo = struct.pack("<II", 3, 1) + b"DIR".ljust(260, b"\x00")
    write(out, "scanlog_fuzz", "tree", struct.pack("<HH", len(relation), len(dirinfo)) + relation + dirinfo + main)
    # Resume index: a counter and one partition record and one image record.
    def path_field(text):
        return text.encode("utf-16-le").ljust(520, b"\x00")
    def resume(disk, first, count, image, folder):
        fixed = struct.pack("<iiqq5qQQ", disk, 0, first, count, 1, 2, 3, 4, 5, 0, 0)
        return fixed + path_field(image) + path_field(folder)
    config = struct.pack("<q", 2) + resume(0, 2048, 4096, "", "/nonexistent/1/") + \
        resume(-1, 0, 100, "/nonexistent/disk.img", "/nonexistent/2/")
    write(out, "resume_index_fuzz", "two-records", config)
    write(out, "language_fuzz", "profile",
          b"[DefaultLanguage]\nDefault=Deutsch\n[Languages]\nEnglish=English\nDeutsch=Deutsch\n"
          b"[Messages]\nMSG0101=Scan = Suche\nMSG0102\n[MainWnd]\nBtnScan=Scannen\n")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    fixtures = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("KESTROVA_FIXTURES", "/work/fixture-cache")
    fixture_seeds(out, fixtures)
    made_seeds(out)


if __name__ == "__main__":
    main()
