// The disk list over a fake sysfs tree and canned device answers: which
// regions a disk shows, how gaps become free regions, and how entries are
// numbered and handed out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/BlockDevices.h"
#include "platform/DiskInventory.h"
#include "sources/VolumeList.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// One cylinder is 255 x 63 = 16065 sectors, which is the measure the gap cases below are checked
// against.
constexpr uint64_t k1000Cylinders = 1000ull * 255 * 63;  // 16065000 sectors

// A /sys/block tree in a scratch folder, used while the object lives.
class FakeSysfs {
 public:
  // Points the platform's sysfs root at the scratch folder. The destructor always resets it to
  // "/sys", so two of these objects must not be alive at once.
  FakeSysfs() {
    platform::SetSysRootForTesting(dir_.path());
    fs::create_directories(dir_ / "block");
  }
  ~FakeSysfs() { platform::SetSysRootForTesting("/sys"); }

  // Sizes and starts are written in 512-byte units, as /sys/block gives them, whatever the disk's
  // own sector size.
  void Disk(const std::string& name, uint64_t size512) { Write("block/" + name + "/size", size512); }
  void Partition(const std::string& disk, int number, uint64_t start512, uint64_t size512) {
    // Each partition is a folder named disk plus number inside its disk's folder, holding
    // partition, start and size files.
    const std::string dir = "block/" + disk + "/" + disk + std::to_string(number) + "/";
    Write(dir + "partition", number);
    Write(dir + "start", start512);
    Write(dir + "size", size512);
  }
  // Removing the disk's folder makes the next refresh find the disk gone.
  void Unplug(const std::string& disk) { fs::remove_all(dir_ / ("block/" + disk)); }
  std::string root() const { return dir_.path(); }

 private:
  // Each file holds one decimal number and a newline, and missing parent folders are created
  // first.
  void Write(const std::string& rel, uint64_t value) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << value << "\n";
  }
  test::TempDir dir_;
};

// Device answers by device name; a device without an answer cannot be opened.
class FakeQueries : public platform::IDeviceQueries {
 public:
  // The defaults describe a disk of 1000 cylinders with 512-byte sectors, 255 heads and 63 sectors
  // per track.
  struct Geometry {
    uint32_t bytesPerSector = 512;
    uint32_t heads = 255;
    uint32_t sectors = 63;
    uint64_t lengthSectors = k1000Cylinders;
  };
  std::map<std::string, Geometry> geometry;
  std::map<std::string, platform::VolumeProbe> volumes;

  // A name without an entry fails with kErrorNoMediaInDrive. Cylinders are truncated, so 7816704
  // sectors give 486 cylinders (7807590 sectors) and 9114 left over. The length is returned in
  // bytes, not sectors.
  Result DiskGeometryOf(const std::string& name, platform::DiskGeometry& g, uint64_t& length) override {
    const auto it = geometry.find(name);
    if (it == geometry.end()) return kErrorNoMediaInDrive;
    const Geometry& f = it->second;
    g.bytesPerSector = f.bytesPerSector;
    g.tracksPerCylinder = f.heads;
    g.sectorsPerTrack = f.sectors;
    g.cylinders = static_cast<int64_t>(f.lengthSectors / (uint64_t{f.heads} * f.sectors));
    length = f.lengthSectors * f.bytesPerSector;
    return kSuccess;
  }
  // A name without an entry fails with kErrorAccessDenied, which these tests use as a partition
  // that cannot be opened.
  Result ProbeVolume(const std::string& name, platform::VolumeProbe& out) override {
    const auto it = volumes.find(name);
    if (it == volumes.end()) return kErrorAccessDenied;
    out = it->second;
    return kSuccess;
  }
};

// A probe for a "dos" partition table carrying an MBR type byte; Gpt below leaves mbrType at its
// default.
platform::VolumeProbe Mbr(uint32_t type, const std::string& fs, const std::string& label = "") {
  platform::VolumeProbe p;
  p.partitionScheme = "dos";
  p.mbrType = type;
  p.fileSystem = fs;
  p.label = label;
  return p;
}

platform::VolumeProbe Gpt(const std::string& fs) {
  platform::VolumeProbe p;
  p.partitionScheme = "gpt";
  p.fileSystem = fs;
  return p;
}

struct Region {
  int64_t first;
  int64_t count;
  VolumeKind kind;
  bool operator==(const Region&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Region& r) {
  return os << "{" << r.first << ", " << r.count << ", " << KindName(r.kind) << "}";
}

// Keeps only position, length and kind, so the expected tables can ignore labels, paths and sizes.
std::vector<Region> RegionsOf(const std::vector<VolumeEntry>& entries) {
  std::vector<Region> out;
  for (const auto& e : entries) out.push_back({e.firstSector, e.sectorCount, KindOf(e)});
  return out;
}

// Refresh must succeed before CopyAll. A failed refresh is recorded as a test failure, but the
// entries are still returned.
std::vector<VolumeEntry> ListAll(FakeQueries& queries) {
  VolumeList list(queries);
  EXPECT_TRUE(list.Refresh());
  std::vector<VolumeEntry> entries;
  list.CopyAll(entries);
  return entries;
}

struct OnePartition {
  uint64_t start;
  uint64_t size;
};

struct CursorCase {
  const char* name;
  std::vector<OnePartition> partitions;
  std::vector<Region> expected;
};

TEST(VolumeListTest, GapsLongerThanACylinderBecomeFreeRegions) {
  const auto V = VolumeKind::kVolume;
  const auto F = VolumeKind::kFreeRegion;
  // Disk length is 16065000 sectors. Case two: the volume ends at 63 + 8032437 = 8032500 and
  // leaves 8032500 free. Case three: the first volume ends at 100063 and the gap of 16066 is
  // listed. The second volume ends at 316129, and its gap of exactly 16065 is not listed.
  const std::vector<CursorCase> cases = {
      {"volume at 1 MiB: the 1985 sectors before it are alignment",
       {{2048, k1000Cylinders - 2048}},
       {{2048, int64_t(k1000Cylinders) - 2048, V}}},
      {"one volume from sector 63 to 8032499 leaves the second half free",
       {{63, 8032437}},
       {{63, 8032437, V}, {8032500, 8032500, F}}},
      {"a gap of one cylinder plus one sector is listed, one of exactly a cylinder is not",
       {{63, 100000}, {100063 + 16066, 200000}, {316129 + 16065, k1000Cylinders - 332194}},
       {{63, 100000, V},
        {100063, 16066, F},
        {116129, 200000, V},
        {332194, int64_t(k1000Cylinders) - 332194, V}}},
      {"a tail of exactly one cylinder is not listed",
       {{63, k1000Cylinders - 63 - 16065}},
       {{63, int64_t(k1000Cylinders) - 63 - 16065, V}}},
  };
  // Each case gets its own fake tree and answers, so the partitions of one case never leak into
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysfs sys;
    FakeQueries q;
    sys.Disk("sda", k1000Cylinders);
    q.geometry["sda"] = {};
    int n = 1;
    for (const auto& p : c.partitions) {
      sys.Partition("sda", n, p.start, p.size);
      // Every partition answers as NTFS type 7, so each one is listed as a volume and only the
      // gaps vary.
      q.volumes["sda" + std::to_string(n)] = Mbr(7, "NTFS");
      ++n;
    }
    EXPECT_EQ(RegionsOf(ListAll(q)), c.expected);
  }
}

// The two sda partitions fill the disk up to its end, so sda gets no free region. sdb has no
// partitions, and the entry numbers run 1 to 3 across both disks.
TEST(VolumeListTest, NumbersEntriesAcrossDisksAndListsADiskWithoutVolumesWhole) {
  FakeSysfs sys;
  FakeQueries q;
  sys.Disk("sda", k1000Cylinders);
  sys.Partition("sda", 1, 2048, 1000000);
  sys.Partition("sda", 2, 1002048, k1000Cylinders - 1002048);
  sys.Disk("sdb", 7816704);  // a card whose length is no whole number of cylinders
  q.geometry["sda"] = {};
  // 7816704 sectors is 486 cylinders plus 9114 sectors.
  q.geometry["sdb"] = {.lengthSectors = 7816704};
  q.volumes["sda1"] = Mbr(0x07, "NTFS", "System");
  q.volumes["sda2"] = Mbr(0x83, "ext4", "home");

  const auto entries = ListAll(q);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].letter, 1);
  EXPECT_EQ(entries[1].letter, 2);
  EXPECT_EQ(entries[2].letter, 3);
  EXPECT_EQ(entries[0].label, "System");
  EXPECT_EQ(entries[0].volumePath, "/dev/sda1");
  EXPECT_EQ(entries[1].partitionType, 0x83);
  EXPECT_EQ(entries[1].partitionNumber, 2);
  // The whole card, including the sectors after its last full cylinder.
  EXPECT_EQ(entries[2].diskNumber, 1);
  EXPECT_EQ(RegionsOf({entries[2]}), (std::vector<Region>{{0, 7816704, VolumeKind::kWholeDisk}}));
  // 7816704 x 512 = 4002152448 bytes. A whole-disk entry counts all of them as free.
  EXPECT_EQ(entries[2].totalBytes, 7816704ll * 512);
  EXPECT_EQ(entries[2].freeBytes, entries[2].totalBytes);
  EXPECT_EQ(entries[2].usedBytes, 0);
}

// Partitions sit back to back, 100000 sectors apart from sector 2048, so no free region falls
// between them.
TEST(VolumeListTest, KeepsOnlyVolumesWithATypeAndTakesTheTypeFromTheFileSystem) {
  FakeSysfs sys;
  FakeQueries q;
  sys.Disk("sda", k1000Cylinders);
  q.geometry["sda"] = {};
  struct Row {
    platform::VolumeProbe probe;
    bool listed;
    uint8_t type;
  };
  const std::vector<Row> rows = {
      {Mbr(0x0C, "FAT32"), true, 0x0B},  // FAT32 (LBA) shows as FAT32
      {Mbr(0x0E, "FAT"), true, 0x06},   {Gpt("NTFS"), true, 0x07},
      {Gpt("ext4"), false, 0},                                            // no MBR type and no override
      {Gpt("exFAT"), false, 0},         {Mbr(0x05, ""), false, 0},        // extended container
      {Mbr(0x83, "ext4"), true, 0x83},  {Mbr(0x07, "ntfs"), true, 0x07},  // names compare without case
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    // i * 100000 is computed as size_t and stays positive, so partition i+1 starts at 2048,
    // 102048, 202048 and so on.
    sys.Partition("sda", n, 2048 + i * 100000, 100000);
    q.volumes["sda" + std::to_string(n)] = rows[i].probe;
  }
  // No probe answer is set for sda20, so ProbeVolume fails and the partition must be missing from
  // the list.
  sys.Partition("sda", 20, 3000000, 100000);  // cannot be opened: left out

  const auto entries = ListAll(q);
  std::map<int, const VolumeEntry*> byPartition;
  for (const auto& e : entries)
    if (KindOf(e) == VolumeKind::kVolume) byPartition[e.partitionNumber] = &e;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("partition " + std::to_string(i + 1));
    const auto it = byPartition.find(static_cast<int>(i) + 1);
    // ASSERT stops this case before the iterator is used when presence does not match.
    ASSERT_EQ(it != byPartition.end(), rows[i].listed);
    if (rows[i].listed) {
      EXPECT_EQ(it->second->partitionType, rows[i].type);
    }
  }
  EXPECT_EQ(byPartition.count(20), 0u);
}

// The mounted volume gives 480000000 - 300000000 = 180000000 used bytes. The unmounted one takes
// its 1000000 x 512 = 512000000 bytes from the partition and counts all of them as used.
TEST(VolumeListTest, SizesComeFromTheMountedFileSystemElseFromThePartition) {
  FakeSysfs sys;
  FakeQueries q;
  sys.Disk("sda", k1000Cylinders);
  sys.Partition("sda", 1, 2048, 1000000);
  sys.Partition("sda", 2, 1002048, 1000000);
  q.geometry["sda"] = {};
  platform::VolumeProbe mounted = Mbr(0x83, "ext4");
  mounted.mountPoint = "/media/data";
  mounted.hasSpace = true;
  mounted.totalBytes = 480000000;
  mounted.freeBytes = 300000000;
  q.volumes["sda1"] = mounted;
  q.volumes["sda2"] = Mbr(0x07, "NTFS");

  const auto entries = ListAll(q);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].mountPoint, "/media/data");
  EXPECT_EQ(entries[0].totalBytes, 480000000);
  EXPECT_EQ(entries[0].usedBytes, 180000000);
  EXPECT_EQ(entries[1].mountPoint, "");
  EXPECT_EQ(entries[1].totalBytes, 1000000ll * 512);
  EXPECT_EQ(entries[1].freeBytes, 0);
  EXPECT_EQ(entries[1].usedBytes, entries[1].totalBytes);
}

// sdc has no partition table and its own probe answers with a file system. It becomes one volume
// with partition number 0, and its type byte 0x06 comes from the "FAT" name.
TEST(VolumeListTest, FileSystemOnTheWholeDiskIsOneVolumeAtSectorZero) {
  FakeSysfs sys;
  FakeQueries q;
  sys.Disk("sdc", 65536);
  q.geometry["sdc"] = {.lengthSectors = 65536};
  platform::VolumeProbe fat16;
  fat16.fileSystem = "FAT";
  fat16.label = "CARD";
  q.volumes["sdc"] = fat16;

  const auto entries = ListAll(q);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(KindOf(entries[0]), VolumeKind::kVolume);
  EXPECT_EQ(entries[0].partitionType, 0x06);
  EXPECT_EQ(entries[0].partitionNumber, 0);
  EXPECT_EQ(entries[0].firstSector, 0);
  EXPECT_EQ(entries[0].sectorCount, 65536);
  EXPECT_EQ(entries[0].volumePath, "/dev/sdc");
}

TEST(VolumeListTest, DiskWithoutGeometry) {
  FakeSysfs sys;
  FakeQueries q;
  // A card reader without a card: no geometry, so no whole-disk entry.
  sys.Disk("sda", 0);
  // A disk with 4096-byte sectors, then one whose geometry fails: its volume
  // is converted with the previous disk's sector size and it gets no tail.
  sys.Disk("sdb", k1000Cylinders * 8);
  // Multiplying by 8 makes sysfs' 512-byte units equal 2048 and 1000000 sectors of 4096 bytes.
  sys.Partition("sdb", 1, 2048 * 8, 1000000 * 8);
  q.geometry["sdb"] = {.bytesPerSector = 4096, .lengthSectors = k1000Cylinders};
  q.volumes["sdb1"] = Mbr(0x07, "NTFS");
  // sdc has no geometry answer, so its 512-byte sysfs values are divided by 8: a start of 800000
  // becomes 100000, and a length of 8000000 becomes 1000000.
  sys.Disk("sdc", 40000000);
  sys.Partition("sdc", 1, 800000, 8000000);
  q.volumes["sdc1"] = Mbr(0x07, "NTFS");

  const auto entries = ListAll(q);
  std::vector<Region> sdc;
  for (const auto& e : entries)
    if (e.diskNumber == 2) sdc.push_back({e.firstSector, e.sectorCount, KindOf(e)});
  // 800000 x 512 bytes in 4096-byte sectors; the gap before it counts from sector 63.
  EXPECT_EQ(sdc, (std::vector<Region>{{63, 99937, VolumeKind::kFreeRegion},
                                      {100000, 1000000, VolumeKind::kVolume}}));
  // sda has size 0 and no geometry, so disk number 0 gives no entry, though sdb and sdc are still
  // numbered 1 and 2.
  for (const auto& e : entries) EXPECT_NE(e.diskNumber, 0);
}

// sda and sdc have no partitions and are listed whole. sdb gets its volume plus the free tail from
// 8032500, so four entries result.
TEST(VolumeListTest, NextHandsOutEveryEntryOnceInDiskOrder) {
  FakeSysfs sys;
  FakeQueries q;
  for (const char* name : {"sda", "sdb", "sdc"}) {
    sys.Disk(name, k1000Cylinders);
    q.geometry[name] = {};
  }
  sys.Partition("sdb", 1, 63, 8032437);
  q.volumes["sdb1"] = Mbr(0x07, "NTFS");

  VolumeList list(q);
  ASSERT_TRUE(list.Refresh());
  std::vector<VolumeEntry> walked;
  VolumeEntry e;
  while (list.Next(e)) walked.push_back(e);
  // Once the entries run out, Next keeps returning false rather than starting over.
  EXPECT_FALSE(list.Next(e));
  std::vector<VolumeEntry> all;
  list.CopyAll(all);
  ASSERT_EQ(walked.size(), 4u);
  ASSERT_EQ(all.size(), 4u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(walked[i].letter, i + 1);
    EXPECT_EQ(all[i].letter, walked[i].letter);
  }
  EXPECT_EQ(walked[0].diskNumber, 0);
  EXPECT_EQ(walked[1].diskNumber, 1);
  EXPECT_EQ(walked[2].diskNumber, 1);
  EXPECT_EQ(walked[3].diskNumber, 2);

  // A refresh starts handing out from the beginning again.
  ASSERT_TRUE(list.Refresh());
  ASSERT_TRUE(list.Next(e));
  EXPECT_EQ(e.letter, 1);
}

TEST(VolumeListTest, RefreshAndFindRemovedReportsOnlyEntriesThatWentAway) {
  FakeSysfs sys;
  FakeQueries q;
  sys.Disk("sda", k1000Cylinders);
  sys.Partition("sda", 1, 2048, 1000000);
  sys.Disk("sdb", k1000Cylinders);
  sys.Partition("sdb", 1, 63, 8032437);
  // A chained assignment gives both disks the default geometry and both partitions the same NTFS
  // answer.
  q.geometry["sda"] = q.geometry["sdb"] = {};
  q.volumes["sda1"] = q.volumes["sdb1"] = Mbr(0x07, "NTFS");

  VolumeList list(q);
  ASSERT_TRUE(list.Refresh());
  std::vector<VolumeEntry> before;
  list.CopyAll(before);

  sys.Unplug("sdb");
  std::vector<VolumeEntry> removed;
  // The snapshot is compared with the fresh list. sda's volume is still present and is not
  // reported.
  ASSERT_TRUE(list.RefreshAndFindRemoved(before, removed));
  ASSERT_EQ(removed.size(), 2u);  // the volume and the free tail after it
  EXPECT_EQ(removed[0].diskNumber, 1);
  EXPECT_EQ(removed[0].firstSector, 63);
  // The free tail after sdb's volume went away with the disk, so it is reported along with the
  // volume.
  EXPECT_EQ(removed[1].firstSector, 8032500);

  std::vector<VolumeEntry> now;
  list.CopyAll(now);
  // The comparison is against `now`, which lacks sdb, so the new whole-disk entry counts as added
  // and is not reported as removed.
  sys.Disk("sdb", k1000Cylinders);  // a new drive arrives: nothing is removed
  removed.clear();
  ASSERT_TRUE(list.RefreshAndFindRemoved(now, removed));
  EXPECT_TRUE(removed.empty());
}

// The scratch folder has no block subfolder at all, so Refresh must fail and leave the list empty.
TEST(VolumeListTest, RefreshFailsWithoutABlockDeviceTree) {
  test::TempDir empty;
  platform::SetSysRootForTesting(empty.path());
  FakeQueries q;
  VolumeList list(q);
  EXPECT_FALSE(list.Refresh());
  // No FakeSysfs is alive here, so the root is reset by hand before the checks that follow.
  platform::SetSysRootForTesting("/sys");
  std::vector<VolumeEntry> all;
  list.CopyAll(all);
  EXPECT_TRUE(all.empty());
}

}  // namespace
}  // namespace kestrova
