// The lost-volume sweep over a disk in memory built from real FAT32 and NTFS
// volumes: found from their boot sectors or, with those wiped, from the
// backups; refused when the FAT or MFT is not where the boot sector says or
// the volume would end beyond the disk; never reported inside a known volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engines/LostVolumeSearch.h"
#include "sources/SectorSource.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

constexpr uint64_t kFatAt = 2048;

struct Disk {
  std::vector<uint8_t> bytes;
  uint64_t fatSectors = 0;
  uint64_t ntfsAt = 0;
  uint64_t ntfsSectors = 0;
};

// A disk of 512-byte sectors: the FAT32 volume at 2048, the NTFS volume
// 2048 sectors after it, then 2048 free sectors (fewer when `tail` says).
Disk MakeDisk(const std::vector<uint8_t>& fat32, const std::vector<uint8_t>& ntfs, uint64_t tail = 2048) {
  Disk d;
  d.fatSectors = fat32.size() / 512;
  d.ntfsSectors = ntfs.size() / 512;
  d.ntfsAt = kFatAt + d.fatSectors + 2048;
  const uint64_t end = d.ntfsAt + d.ntfsSectors;
  d.bytes.assign(static_cast<size_t>((end + tail) * 512), 0);
  std::copy(fat32.begin(), fat32.end(), d.bytes.begin() + static_cast<ptrdiff_t>(kFatAt * 512));
  const size_t ntfsBytes = std::min(ntfs.size(), d.bytes.size() - d.ntfsAt * 512);
  std::copy_n(ntfs.begin(), ntfsBytes, d.bytes.begin() + static_cast<ptrdiff_t>(d.ntfsAt * 512));
  return d;
}

void Zero(Disk& d, uint64_t sector) { std::memset(d.bytes.data() + sector * 512, 0, 512); }

std::vector<LostVolume> Sweep(const Disk& d, const std::vector<SectorRange>& known = {},
                              const std::vector<uint64_t>& unreadable = {}) {
  SectorSource source;
  const auto sectors = static_cast<int64_t>(d.bytes.size() / 512);
  auto device = std::make_unique<MemoryBlockDevice>(d.bytes);
  for (const uint64_t s : unreadable) device->FailSector(s);
  source.OpenDevice(std::move(device), sectors);
  return SweepForLostVolumes(source, 512, {{0, static_cast<uint64_t>(sectors)}}, known);
}

struct Want {
  uint64_t first;
  uint64_t count;
  const char* fileSystem;
};

void Expect(const std::vector<LostVolume>& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].firstSector, want[i].first);
    EXPECT_EQ(got[i].sectorCount, want[i].count);
    EXPECT_EQ(got[i].fileSystem, want[i].fileSystem);
  }
}

// One unreadable sector early in a read piece must not hide the boot
// sectors that follow it in the same piece.
TEST(LostVolumeSearch, AnUnreadableSectorHidesOnlyItself) {
  KESTROVA_REQUIRE_FIXTURE(fatPath, "fat32-deleted.img");
  KESTROVA_REQUIRE_FIXTURE(ntfsPath, "ntfs-deleted.img");
  const Disk d = MakeDisk(test::ReadWholeFile(fatPath), test::ReadWholeFile(ntfsPath));
  Expect(Sweep(d, {}, {100}), {{kFatAt, d.fatSectors, "FAT32"}, {d.ntfsAt, d.ntfsSectors, "NTFS"}});
}

TEST(LostVolumeSearch, FindsVolumesByTheirBootSectorsOrTheirBackupsAndChecksEachOne) {
  KESTROVA_REQUIRE_FIXTURE(fatPath, "fat32-deleted.img");
  KESTROVA_REQUIRE_FIXTURE(ntfsPath, "ntfs-deleted.img");
  const auto fat32 = test::ReadWholeFile(fatPath);
  const auto ntfs = test::ReadWholeFile(ntfsPath);
  const Disk intact = MakeDisk(fat32, ntfs);
  const Want fat{kFatAt, intact.fatSectors, "FAT32"};
  const Want nt{intact.ntfsAt, intact.ntfsSectors, "NTFS"};

  struct Case {
    const char* what;
    std::function<void(Disk&)> damage;
    std::vector<Want> want;
  };
  const std::vector<Case> cases = {
      {"intact", [](Disk&) {}, {fat, nt}},
      {"both boot sectors wiped: the backups tell",
       [](Disk& d) {
         Zero(d, kFatAt);
         Zero(d, d.ntfsAt);
       },
       {fat, nt}},
      // Its first FAT sector gone, the FAT32 boot sector (and its backup) point at nothing.
      {"no FAT where the boot sector says",
       [](Disk& d) {
         const uint16_t reserved =
             static_cast<uint16_t>(d.bytes[kFatAt * 512 + 14] | d.bytes[kFatAt * 512 + 15] << 8);
         Zero(d, kFatAt + reserved);
       },
       {nt}},
      {"no MFT where the boot sector says",
       [](Disk& d) {
         const uint8_t* b = d.bytes.data() + d.ntfsAt * 512;
         uint64_t lcn = 0;
         std::memcpy(&lcn, b + 48, 8);
         Zero(d, d.ntfsAt + lcn * b[13]);
       },
       {fat}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = intact;
    c.damage(d);
    Expect(Sweep(d), c.want);
  }

  // A volume that would end beyond the disk is no volume.
  Expect(Sweep(MakeDisk(fat32, std::vector<uint8_t>(ntfs.begin(), ntfs.end() - 512 * 8), 0)), {fat});
  // Nothing is reported over a volume the table already names.
  Expect(Sweep(intact, {{kFatAt, intact.fatSectors}}), {nt});
}

TEST(LostVolumeSearch, FindsExFatByItsMainOrItsBackupBootRegion) {
  test::TempDir dir;
  const std::string volume = dir / "exfat.img";
  if (std::system(("truncate -s 32M " + volume + " && mkfs.exfat " + volume + " >/dev/null 2>&1").c_str()) !=
      0)
    GTEST_SKIP() << "mkfs.exfat (exfatprogs) is not installed";
  const auto exfat = test::ReadWholeFile(volume);
  Disk d;
  d.bytes.assign(exfat.size() + 8192 * 512, 0);
  std::copy(exfat.begin(), exfat.end(), d.bytes.begin() + 4096 * 512);
  const Want want{4096, exfat.size() / 512, "exFAT"};
  Expect(Sweep(d), {want});
  Zero(d, 4096);
  Expect(Sweep(d), {want});
}

TEST(LostVolumeSearch, GarbageThatLooksLikeBootSectorsIsNotAVolume) {
  // Every sector ends in 55 AA and starts with a file-system name, with
  // random fields between: nothing may come out of it, and nothing is read
  // out of bounds.
  std::vector<uint8_t> bytes(4096 * 512);
  uint32_t x = 12345;
  for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  const char* names[] = {"NTFS    ", "EXFAT   ", "MSDOS5.0"};
  for (size_t s = 0; s < 4096; ++s) {
    std::memcpy(bytes.data() + s * 512 + 3, names[s % 3], 8);
    bytes[s * 512 + 510] = 0x55;
    bytes[s * 512 + 511] = 0xAA;
  }
  Disk d;
  d.bytes = bytes;
  EXPECT_TRUE(Sweep(d).empty());
}

}  // namespace
}  // namespace kestrova
