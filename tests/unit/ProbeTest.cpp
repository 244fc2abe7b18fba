/*
 * Checks the boot-area probes against sectors built in memory. Each table case starts from a valid
 * NTFS, FAT16 or FAT32 sector, changes one field, and asks both IsNtfsBootSector and
 * IsFatBootSector, so each case expects at most one probe to accept. Separate tests cover the
 * BitLocker markers and the ext superblock checks. A last test covers the order in which
 * ClassifyBootArea lets a boot sector outrank a superblock at byte 1024.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "core/ByteReader.h"
#include "engines/FileSystemProbes.h"

namespace kestrova {
namespace {

using Sector = std::array<uint8_t, 512>;

// A small builder per structure keeps each case to the one field it changes.
struct BootSectorBuilder {
  Sector s{};
  // Always copies exactly 8 bytes to offset 3, so the text must be at least 8 characters; every
  // caller pads to 8.
  BootSectorBuilder& Oem(const char* text) {
    std::memcpy(s.data() + 3, text, 8);
    return *this;
  }
  BootSectorBuilder& U8(size_t off, uint8_t v) {
    s[off] = v;
    return *this;
  }
  BootSectorBuilder& U16(size_t off, uint16_t v) {
    PutU16le(s.data() + off, v);
    return *this;
  }
  BootSectorBuilder& U32(size_t off, uint32_t v) {
    PutU32le(s.data() + off, v);
    return *this;
  }
  BootSectorBuilder& U64(size_t off, uint64_t v) {
    PutU64le(s.data() + off, v);
    return *this;
  }
  BootSectorBuilder& Text(size_t off, const char* text) {
    // Copies the text without its terminator, so a shorter label leaves the bytes after it as they
    // were (zero in a fresh sector).
    std::memcpy(s.data() + off, text, std::strlen(text));
    return *this;
  }
  // Bytes 510 and 511; the "ntfs without signature" case shows that the NTFS probe rejects a
  // sector lacking the second of them.
  BootSectorBuilder& Signature() { return U8(510, 0x55).U8(511, 0xAA); }
};

BootSectorBuilder Ntfs() {
  // Little-endian fields: 512 bytes per sector at 11, 8 sectors per cluster at 13 and a 64-bit
  // total of 204799 sectors at 40. The FAT-only fields stay zero, and the "ntfs with a FAT field
  // set" case shows that the NTFS probe needs them to.
  return BootSectorBuilder().Oem("NTFS    ").U16(11, 512).U8(13, 8).U64(40, 204799).Signature();
}

// FAT16: 4 sectors per cluster, 1 reserved, 2 FATs of 200 sectors, 512 root entries.
BootSectorBuilder Fat16() {
  // The 512 root entries of 32 bytes fill 32 sectors, so 204800 − 1 − 400 − 32 = 204367 data
  // sectors give 51091 clusters of 4. The total sits in the 32-bit field at 32, with the 16-bit
  // one at 19 left zero.
  return BootSectorBuilder()
      .Oem("mkfs.fat")
      .U16(11, 512)
      .U8(13, 4)
      .U16(14, 1)
      .U8(16, 2)
      .U16(17, 512)
      .U16(19, 0)
      .U32(32, 204800)
      .U16(22, 200)
      .Text(54, "FAT16   ")
      .Signature();
}

// FAT32 with few clusters: 8 sectors per cluster, 32 reserved, 2 FATs of 64 sectors.
BootSectorBuilder SmallFat32() {
  // By the FAT layout, 131072 − 32 − 2 × 128 = 130784 data sectors give 16348 clusters of 8, below
  // the 65525 at which the FAT specification starts FAT32. The probe is still expected to accept
  // the sector by its FAT32 label at 82, its 32-bit FAT size at 36 and its root cluster at 44.
  return BootSectorBuilder()
      .Oem("mkfs.fat")
      .U16(11, 512)
      .U8(13, 8)
      .U16(14, 32)
      .U8(16, 2)
      .U32(32, 131072)
      .U32(36, 128)
      .U32(44, 2)
      .Text(82, "FAT32   ")
      .Signature();
}

// The answers both probes must give for one sector.
struct ProbeCase {
  const char* name;
  BootSectorBuilder sector;
  bool ntfs;
  bool fat;
};

TEST(FileSystemProbes, BootSectorCases) {
  // An NTFS sector with 0 bytes per sector is still expected to pass, while 520 or 128 sectors per
  // cluster fail. FAT needs a nonzero sector size and at least one FAT, and it rejects 3 sectors
  // per cluster. A FAT32 sector may carry its total in the 16-bit field at 19 when the 32-bit one
  // is zero.
  const ProbeCase cases[] = {
      {"ntfs", Ntfs(), true, false},
      {"ntfs 128 sectors per cluster", Ntfs().U8(13, 128), false, false},
      {"ntfs bytes per sector 0", Ntfs().U16(11, 0), true, false},
      {"ntfs bytes per sector 520", Ntfs().U16(11, 520), false, false},
      {"ntfs with a FAT field set", Ntfs().U16(22, 1), false, false},
      {"ntfs with zero total", Ntfs().U64(40, 0), false, false},
      {"ntfs without signature", Ntfs().U8(511, 0), false, false},
      {"fat16", Fat16(), false, true},
      {"fat16 bytes per sector 0", Fat16().U16(11, 0), false, false},
      {"fat16 no FATs", Fat16().U8(16, 0), false, false},
      {"fat16 sectors per cluster 3", Fat16().U8(13, 3), false, false},
      {"fat16 with bitlocker oem", Fat16().Oem("-FVE-FS-"), false, false},
      {"fat32 with few clusters", SmallFat32(), false, true},
      {"fat32 total in the 16-bit field", SmallFat32().U32(32, 0).U16(19, 60000), false, true},
      {"fat32 without total", SmallFat32().U32(32, 0), false, false},
      {"fat32 label missing", SmallFat32().Text(82, "FAT     "), false, false},
      {"empty", BootSectorBuilder(), false, false},
  };
  for (const auto& c : cases) {
    // Puts the case name into any failure reported by the two checks below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsNtfsBootSector(c.sector.s), c.ntfs);
    EXPECT_EQ(IsFatBootSector(c.sector.s), c.fat);
  }
}

TEST(FileSystemProbes, BitLockerMarkers) {
  // The OEM name alone is enough here; every other byte of this sector is zero.
  EXPECT_TRUE(IsBitLockerVolume(BootSectorBuilder().Oem("-FVE-FS-").s));
  BootSectorBuilder b = Fat16();
  // With the bytes written at 480 to 509, a valid FAT16 sector counts as BitLocker and no longer
  // as FAT, while the unchanged FAT16 sector is not BitLocker.
  std::memset(b.s.data() + 480, 'x', 8);
  std::memset(b.s.data() + 488, 0xFF, 19);
  b.U8(507, 0x00).U8(508, 0x1F).U8(509, 0x2C);
  EXPECT_TRUE(IsBitLockerVolume(b.s));
  EXPECT_FALSE(IsFatBootSector(b.s));
  EXPECT_FALSE(IsBitLockerVolume(Fat16().s));
}

// Sets the fields the ext probe is checked against. 8192 blocks in groups of 8192 and 2048 inodes
// in groups of 2048 give one group either way; the log block size at 0x18 and the first data block
// at 0x14 are the parameters.
std::array<uint8_t, 1024> ExtSuperblock(uint32_t logBlockSize, uint32_t firstDataBlock) {
  std::array<uint8_t, 1024> sb{};
  PutU32le(sb.data() + 0x00, 2048);  // inodes
  PutU32le(sb.data() + 0x04, 8192);  // blocks
  PutU32le(sb.data() + 0x14, firstDataBlock);
  PutU32le(sb.data() + 0x18, logBlockSize);
  PutU32le(sb.data() + 0x20, 8192);  // blocks per group
  PutU32le(sb.data() + 0x28, 2048);  // inodes per group
  PutU16le(sb.data() + 0x38, 0xEF53);
  PutU32le(sb.data() + 0x54, 11);
  return sb;
}

TEST(FileSystemProbes, ExtSuperblockCases) {
  // The block size is 1024 shifted left by the log value. So 0 means 1 KiB blocks, which need
  // first data block 1, and 2 means 4 KiB blocks, which need 0; the swapped pairs fail.
  EXPECT_TRUE(IsExtSuperblock(ExtSuperblock(0, 1)));
  EXPECT_TRUE(IsExtSuperblock(ExtSuperblock(2, 0)));
  EXPECT_FALSE(IsExtSuperblock(ExtSuperblock(0, 0)));  // 1 KiB blocks start at block 1
  EXPECT_FALSE(IsExtSuperblock(ExtSuperblock(2, 1)));
  auto groups = ExtSuperblock(2, 0);
  // 2048 inodes at 512 per group make 4 inode groups, against 8192 / 8192 = 1 block group.
  PutU32le(groups.data() + 0x28, 512);  // inode groups no longer match block groups
  EXPECT_FALSE(IsExtSuperblock(groups));
  auto magic = ExtSuperblock(2, 0);
  magic[0x38] = 0;
  EXPECT_FALSE(IsExtSuperblock(magic));
}

TEST(FileSystemProbes, ClassificationOrder) {
  // kBootAreaBytes must cover bytes 1024 to 2047, where the superblock is copied below.
  std::array<uint8_t, kBootAreaBytes> area{};
  EXPECT_EQ(ClassifyBootArea(area), FileSystemClass::Unrecognised);
  const auto sb = ExtSuperblock(2, 0);
  std::memcpy(area.data() + 1024, sb.data(), sb.size());
  EXPECT_EQ(ClassifyBootArea(area), FileSystemClass::Ext);
  // A BitLocker boot sector is not FAT: the superblock decides.
  const auto bitlocker = Fat16().Oem("-FVE-FS-").s;
  // Each boot sector overwrites the first 512 bytes while the superblock stays, so each later
  // result shows which probe wins.
  std::memcpy(area.data(), bitlocker.data(), 512);
  EXPECT_EQ(ClassifyBootArea(area), FileSystemClass::Ext);
  const auto fat = Fat16().s;
  std::memcpy(area.data(), fat.data(), 512);
  // A FAT or NTFS boot sector outranks the ext superblock, unlike the BitLocker one above.
  EXPECT_EQ(ClassifyBootArea(area), FileSystemClass::Fat);
  const auto ntfs = Ntfs().s;
  std::memcpy(area.data(), ntfs.data(), 512);
  EXPECT_EQ(ClassifyBootArea(area), FileSystemClass::Ntfs);
}

}  // namespace
}  // namespace kestrova
