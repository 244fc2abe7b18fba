/*
 * Tests a partition's first bytes for NTFS, FAT and ext layouts by reading little-endian fields at
 * fixed offsets through ByteReader. ClassifyBootArea runs the tests in that order and returns the
 * first match. The FAT test picks which of the FAT12/16 and FAT32 BPB checks to try first by the
 * data-cluster count it computes.
 */
#include "engines/FileSystemProbes.h"

#include <array>
#include <cstring>

#include "core/ByteReader.h"
#include "engines/ntfs/NtfsViews.h"

namespace kestrova {

namespace {

bool HasBootSignature(const ByteReader& r) { return r.u8(510) == 0x55 && r.u8(511) == 0xAA; }

// Clearing the lowest set bit with v & (v - 1) leaves zero only for a power of two, e.g. 64 & 63
// is 0 but 48 & 47 is 32. Zero is refused first, since 0 & (0 - 1) is also zero.
bool IsPowerOfTwoUpTo(uint32_t v, uint32_t max) { return v != 0 && v <= max && (v & (v - 1)) == 0; }

}  // namespace

bool IsNtfsBootSector(std::span<const uint8_t> sector) {
  if (sector.size() < 512) return false;
  const NtfsBootSectorView boot(sector);
  if (!boot.HasOemName()) return false;
  if (boot.BytesPerSector() % 512 != 0) return false;
  if (boot.ReservedSectors() != 0) return false;
  if (!IsPowerOfTwoUpTo(boot.SectorsPerCluster(), 64)) return false;
  if (boot.TotalSectors() == 0) return false;
  for (const uint8_t off : NtfsBootSectorView::kZeroFields) {
    if (boot.Byte(off) != 0) return false;
  }
  return HasBootSignature(ByteReader(sector));
}

bool IsBitLockerVolume(std::span<const uint8_t> sector) {
  if (sector.size() < 512) return false;
  const ByteReader r(sector);
  // The string is matched in the OEM name field at offset 3. Otherwise the 30 bytes at offset 480
  // must equal the fixed pattern built below.
  if (r.Matches(3, "-FVE-FS-")) return true;
  std::array<uint8_t, 30> marker{};
  std::memset(marker.data(), 'x', 8);
  std::memset(marker.data() + 8, 0xFF, 19);
  marker[27] = 0x00;
  marker[28] = 0x1F;
  marker[29] = 0x2C;
  return std::memcmp(sector.data() + 480, marker.data(), marker.size()) == 0;
}

bool IsFat1216Bpb(std::span<const uint8_t> sector) {
  if (sector.size() < 512) return false;
  const ByteReader r(sector);
  if (r.u8(16) == 0) return false;
  if (r.u16le(19) == 0 && r.u32le(32) == 0) return false;
  if (!IsPowerOfTwoUpTo(r.u8(13), 128)) return false;
  // The 16-bit FAT size at offset 22 must be set. A FAT32 BPB keeps its FAT size at offset 36 and
  // leaves this field zero.
  if (r.u16le(22) < 1) return false;
  return HasBootSignature(r);
}

bool IsFat32Bpb(std::span<const uint8_t> sector) {
  if (sector.size() < 512) return false;
  const ByteReader r(sector);
  if (!r.Matches(82, "FAT32   ")) return false;
  if (r.u8(16) == 0) return false;
  // mkfs.fat keeps the total of a small FAT32 volume in the 16-bit field;
  // such a volume is still FAT32, so either field may carry it.
  if (r.u32le(32) == 0 && r.u16le(19) == 0) return false;
  if (!IsPowerOfTwoUpTo(r.u8(13), 128)) return false;
  if (r.u32le(36) < 1) return false;
  return HasBootSignature(r);
}

bool IsFatBootSector(std::span<const uint8_t> sector) {
  if (sector.size() < 512) return false;
  if (IsBitLockerVolume(sector)) return false;
  const ByteReader r(sector);
  const uint32_t fatSize = r.u16le(22) != 0 ? r.u16le(22) : r.u32le(36);
  const uint32_t totalSectors = r.u32le(32) != 0 ? r.u32le(32) : r.u16le(19);
  const uint32_t bytesPerSector = r.u16le(11);
  if (bytesPerSector == 0 || bytesPerSector % 512 != 0) return false;
  const uint32_t sectorsPerCluster = r.u8(13);
  if (sectorsPerCluster == 0) return false;
  // Unsigned 32-bit arithmetic on purpose: a volume whose areas overrun its
  // size wraps to a huge count and is refused below.
  const uint32_t rootSectors = uint32_t{r.u16le(17)} * 32u / bytesPerSector;
  const uint32_t dataClusters =
      (totalSectors - rootSectors - uint32_t{r.u8(16)} * fatSize - uint32_t{r.u16le(14)}) / sectorsPerCluster;
  // Example: 2097152 sectors, 32 reserved, two FATs of 2048 and 8 sectors per cluster give
  // (2097152 - 0 - 4096 - 32) / 8 = 261628 clusters. So the FAT32 test runs first, though either
  // test accepting still makes it FAT.
  if (dataClusters < 65525) return IsFat1216Bpb(sector) || IsFat32Bpb(sector);
  if (dataClusters < 268435440) return IsFat32Bpb(sector) || IsFat1216Bpb(sector);
  return false;
}

bool IsExtSuperblock(std::span<const uint8_t> sb) {
  if (sb.size() < 1024) return false;
  const ByteReader r(sb);
  if (r.u16le(0x38) != 0xEF53) return false;
  const uint32_t blocks = r.u32le(0x04);
  const uint32_t inodes = r.u32le(0x00);
  const uint32_t blocksPerGroup = r.u32le(0x20);
  const uint32_t inodesPerGroup = r.u32le(0x28);
  if (blocks == 0 || inodes == 0 || blocksPerGroup == 0 || inodesPerGroup == 0) return false;
  const uint32_t firstInode = r.u32le(0x54);
  if (firstInode <= 2) return false;
  const uint32_t firstDataBlock = r.u32le(0x14);
  // The group count derived from blocks must equal the one derived from inodes. For example, 8192
  // blocks from block 1 at 8192 per group give (8192 - 1 - 1) / 8192 + 1 = 1, matching 2048 inodes
  // at 2048 per group.
  if ((blocks - firstDataBlock - 1) / blocksPerGroup + 1 != (inodes - 1) / inodesPerGroup + 1) return false;
  const uint32_t logBlockSize = r.u32le(0x18);
  const bool oneKiB = logBlockSize == 0;
  // With 1 KiB blocks the superblock at byte 1024 is block 1, so data starts there; with larger
  // blocks it lies in block 0.
  if (firstDataBlock != (oneKiB ? 1u : 0u)) return false;
  return inodes > firstInode;
}

FileSystemClass ClassifyBootArea(std::span<const uint8_t> bootArea) {
  if (bootArea.size() < 2048) return FileSystemClass::Unrecognised;
  const auto first = bootArea.first(512);
  // NTFS is tested before FAT, which also turns away BitLocker volumes.
  if (IsNtfsBootSector(first)) return FileSystemClass::Ntfs;
  if (IsFatBootSector(first)) return FileSystemClass::Fat;
  if (IsExtSuperblock(bootArea.subspan(1024, 1024))) return FileSystemClass::Ext;
  return FileSystemClass::Unrecognised;
}

const char* FileSystemClassName(FileSystemClass c) {
  switch (c) {
    case FileSystemClass::Ntfs: return "NTFS";
    case FileSystemClass::Fat: return "FAT";
    case FileSystemClass::Ext: return "ext";
    case FileSystemClass::Unrecognised: break;
  }
  return "unrecognised";
}

}  // namespace kestrova
