/*
 * Builds the per-disk region list that VolumeList hands out. Build runs in a fixed order: volumes
 * are collected with their places in bytes and sorted, then converted to the disk's sectors while
 * free gaps and whole-disk regions are added, sorted again so the gaps fall between volumes, and
 * finally numbered. Disks are kept in a map keyed by unsigned number, so CopyAll and Next both
 * walk them in ascending order. bytesPerSector_ and sectorsPerCylinder_ are shared by the geometry
 * steps and afterwards hold the values of the last disk whose geometry was read.
 */
#include "sources/VolumeList.h"

#include <algorithm>

#include "core/Text.h"
#include "platform/ImageDisks.h"
#include "platform/ImagePartitions.h"

namespace kestrova {

namespace {

// Geometry used when a disk's own cannot be read: 255 heads of 63 sectors, 16065 sectors a
// cylinder, with the walk starting after the first 63-sector track.
constexpr int64_t kDefaultSectorsPerCylinder = 255 * 63;
constexpr int64_t kDefaultCursor = 63;

// An extended partition is only a container for the logical ones.
bool IsExtendedContainer(uint32_t mbrType) { return mbrType == 0x05 || mbrType == 0x0F || mbrType == 0x85; }

// A known file-system name wins over the table's type byte; otherwise the table byte stands, which
// is 0 outside DOS tables.
uint8_t TypeFromFileSystem(const std::string& name, uint8_t tableType) {
  if (EqualsNoCase(name, "NTFS")) return 0x07;
  if (EqualsNoCase(name, "FAT32")) return 0x0B;
  if (EqualsNoCase(name, "FAT")) return 0x06;
  return tableType;
}

VolumeEntry RegionEntry(int32_t disk, int64_t first, int64_t count, uint32_t bytesPerSector) {
  VolumeEntry e;
  e.diskNumber = disk;
  e.partitionType = 0;
  e.firstSector = first;
  e.sectorCount = count;
  // A region counts as wholly free: 2048 sectors of 512 bytes give 1048576 total and free bytes.
  e.totalBytes = e.freeBytes = count * int64_t{bytesPerSector};
  e.usedBytes = 0;
  return e;
}

const platform::DiskNode* FindDisk(const std::vector<platform::DiskNode>& disks, uint32_t number) {
  for (const auto& d : disks)
    if (static_cast<uint32_t>(d.number) == number) return &d;
  return nullptr;
}

}  // namespace

bool VolumeList::Refresh() {
  // Resetting the cursor makes Next start again from the first disk after any rebuild.
  cursorDrive_ = 0;
  cursorIndex_ = 0;
  Clear();
  if (!platform::BlockTreeReadable()) return false;
  Build(platform::ListDisks(), queries_);
  return true;
}

Result VolumeList::RefreshImage(const std::string& imagePath) {
  cursorDrive_ = 0;
  cursorIndex_ = 0;
  Clear();
  // Cleared before the layout is read, so a failed read leaves the scheme empty.
  imageScheme_.clear();
  platform::ImageLayout layout;
  if (const Result r = platform::ReadImageLayout(imagePath, layout); r != kSuccess) return r;
  imageScheme_ = layout.scheme;
  const int disk = platform::AttachImageDisk(imagePath, layout.sectorSize);
  if (disk < 0) return kErrorFileNotFound;
  const size_t slash = imagePath.rfind('/');
  platform::ImageDeviceQueries queries(
      imagePath, slash == std::string::npos ? imagePath : imagePath.substr(slash + 1), std::move(layout));
  // Only the attached image disk is listed, and these image queries stand in for queries_ during
  // this build.
  Build({queries.Disk(disk)}, queries);
  return kSuccess;
}

void VolumeList::Build(const std::vector<platform::DiskNode>& disks, platform::IDeviceQueries& queries) {
  CollectVolumes(disks, queries);
  // AddFreeRegions walks each disk's volumes in order of first byte, so the first sort must come
  // before it; the second sort moves the appended regions between the volumes.
  SortDrives();
  AddFreeRegionsAndWholeDisks(disks, queries);
  SortDrives();
  Number();
}

void VolumeList::CollectVolumes(const std::vector<platform::DiskNode>& disks,
                                platform::IDeviceQueries& queries) {
  for (const auto& disk : disks) {
    if (disk.partitions.empty()) {
      // A file system written on the disk itself is one volume at sector 0.
      VolumeEntry e;
      e.diskNumber = disk.number;
      e.partitionNumber = 0;
      e.firstSector = 0;
      e.sectorCount = static_cast<int64_t>(disk.size512 * 512);
      // Only entries that probe as volumes create a map key, so a disk whose partitions all fail
      // probing is later handled as a disk with no volume.
      if (ProbeInto(disk.name, queries, e))
        drives_[static_cast<uint32_t>(disk.number)].push_back(std::move(e));
      continue;
    }
    for (const auto& part : disk.partitions) {
      // Until the disk's sector size is known, places are kept in bytes.
      VolumeEntry e;
      e.diskNumber = disk.number;
      e.partitionNumber = part.number;
      // size512 and start512 count 512-byte units; times 512 they are bytes, which AddFreeRegions
      // later divides into the disk's sectors.
      e.firstSector = static_cast<int64_t>(part.start512 * 512);
      e.sectorCount = static_cast<int64_t>(part.size512 * 512);
      if (ProbeInto(part.name, queries, e))
        drives_[static_cast<uint32_t>(disk.number)].push_back(std::move(e));
    }
  }
}

// Fills the entry from the device's answers; false when the device cannot be
// opened or holds nothing the program scans as a volume (type 0).
bool VolumeList::ProbeInto(const std::string& deviceName, platform::IDeviceQueries& queries, VolumeEntry& e) {
  platform::VolumeProbe probe;
  if (queries.ProbeVolume(deviceName, probe) != kSuccess) return false;
  const bool mbr = probe.partitionScheme == "dos";
  if (mbr && IsExtendedContainer(probe.mbrType)) return false;
  e.partitionType = TypeFromFileSystem(probe.fileSystem, mbr ? static_cast<uint8_t>(probe.mbrType) : 0);
  if (e.partitionType == 0) return false;
  e.letter = '*';
  e.fileSystem = probe.fileSystem;
  e.label = probe.label;
  e.volumePath = queries.VolumePath(deviceName);
  e.mountPoint = probe.mountPoint;
  if (probe.hasSpace) {
    e.totalBytes = static_cast<int64_t>(probe.totalBytes);
    e.freeBytes = static_cast<int64_t>(probe.freeBytes);
  } else {
    // Without space figures, sectorCount still holds the partition's length in bytes, so the total
    // equals that length and nothing counts as free.
    e.totalBytes = e.sectorCount;
    e.freeBytes = 0;
  }
  e.usedBytes = e.totalBytes - e.freeBytes;
  return true;
}

void VolumeList::AddFreeRegionsAndWholeDisks(const std::vector<platform::DiskNode>& disks,
                                             platform::IDeviceQueries& queries) {
  // Reset once per build; AddFreeRegions and the loop below overwrite them for each disk whose
  // geometry is read, and a disk without readable geometry uses whatever an earlier disk left.
  bytesPerSector_ = 512;
  sectorsPerCylinder_ = kDefaultSectorsPerCylinder;
  for (auto& [drive, entries] : drives_) {
    const platform::DiskNode* disk = FindDisk(disks, drive);
    if (disk != nullptr) AddFreeRegions(*disk, queries, entries);
  }
  for (const auto& disk : disks) {
    // Disks that got any entry above are done; each other disk becomes one whole-disk region from
    // sector 0, or nothing when its geometry cannot be read.
    if (drives_.count(static_cast<uint32_t>(disk.number)) != 0) continue;
    platform::DiskGeometry g;
    uint64_t length = 0;
    if (queries.DiskGeometryOf(disk.name, g, length) != kSuccess || g.bytesPerSector == 0) continue;
    bytesPerSector_ = g.bytesPerSector;
    // The whole length, not only full cylinders, so that the last sectors are scanned too.
    const int64_t sectors = length != 0 ? static_cast<int64_t>(length / g.bytesPerSector)
                                        : g.cylinders * g.tracksPerCylinder * g.sectorsPerTrack;
    if (sectors <= 0) continue;
    drives_[static_cast<uint32_t>(disk.number)].push_back(
        RegionEntry(disk.number, 0, sectors, bytesPerSector_));
  }
}

// Converts one disk's volumes from bytes to sectors and adds the stretches
// between and after them that are longer than a cylinder (shorter ones are
// alignment, not lost space).
void VolumeList::AddFreeRegions(const platform::DiskNode& disk, platform::IDeviceQueries& queries,
                                std::vector<VolumeEntry>& entries) {
  // Without geometry the walk starts at sector 63 and driveTotal stays 0, so no region after the
  // last volume is added.
  int64_t cursor = kDefaultCursor;
  int64_t driveTotal = 0;
  platform::DiskGeometry g;
  uint64_t length = 0;
  if (queries.DiskGeometryOf(disk.name, g, length) == kSuccess && g.bytesPerSector != 0 &&
      g.tracksPerCylinder != 0 && g.sectorsPerTrack != 0) {
    bytesPerSector_ = g.bytesPerSector;
    // Example: 255 heads and 63 sectors a track give 16065 sectors a cylinder, and the walk starts
    // after the first 63-sector track.
    sectorsPerCylinder_ = int64_t{g.tracksPerCylinder} * g.sectorsPerTrack;
    cursor = g.sectorsPerTrack;
    driveTotal =
        length != 0 ? static_cast<int64_t>(length / g.bytesPerSector) : sectorsPerCylinder_ * g.cylinders;
  }
  std::vector<VolumeEntry> regions;
  const int64_t bps = bytesPerSector_;
  for (auto& e : entries) {
    e.firstSector /= bps;
    e.sectorCount /= bps;
    // Example at 512 bytes a sector: a volume at byte 1048576 starts at sector 2048, and the
    // 1985-sector gap after sector 63 is under a cylinder, so no region is added; overlapping
    // volumes give a negative gap and none either.
    if (e.firstSector - cursor > sectorsPerCylinder_)
      regions.push_back(RegionEntry(disk.number, cursor, e.firstSector - cursor, bytesPerSector_));
    cursor = e.firstSector + e.sectorCount;
  }
  if (driveTotal - cursor > sectorsPerCylinder_)
    regions.push_back(RegionEntry(disk.number, cursor, driveTotal - cursor, bytesPerSector_));
  // Regions go to the end; the sort that follows Build's call moves them into place.
  entries.insert(entries.end(), regions.begin(), regions.end());
}

void VolumeList::SortDrives() {
  for (auto& [drive, entries] : drives_)
    std::stable_sort(entries.begin(), entries.end(), [](const VolumeEntry& a, const VolumeEntry& b) {
      return a.firstSector < b.firstSector;
    });
}

void VolumeList::Number() {
  uint16_t counter = 1;
  for (auto& [drive, entries] : drives_)
    for (auto& e : entries) {
      // The counter advances for every entry, so each number is the entry's 1-based position
      // across all disks in map order.
      if (e.letter == '*') e.letter = counter;
      ++counter;
    }
}

bool VolumeList::Next(VolumeEntry& out) {
  // Continues the current disk while entries remain; since cursorDrive_ starts at 0, a disk
  // numbered 0 is found here first.
  auto it = drives_.find(cursorDrive_);
  if (it != drives_.end() && cursorIndex_ < it->second.size()) {
    out = it->second[cursorIndex_++];
    return true;
  }
  // Otherwise moves to the next non-empty disk with a higher number, returns its first entry and
  // leaves the index on the second.
  for (it = drives_.upper_bound(cursorDrive_); it != drives_.end(); ++it) {
    if (it->second.empty()) continue;
    cursorDrive_ = it->first;
    cursorIndex_ = 1;
    out = it->second.front();
    return true;
  }
  return false;
}

bool VolumeList::CopyAll(std::vector<VolumeEntry>& out) const {
  out.clear();
  for (const auto& [drive, entries] : drives_) out.insert(out.end(), entries.begin(), entries.end());
  return true;
}

bool VolumeList::RefreshAndFindRemoved(const std::vector<VolumeEntry>& old,
                                       std::vector<VolumeEntry>& removed) {
  const bool ok = Refresh();
  std::vector<VolumeEntry> now;
  CopyAll(now);
  // Identity is only the disk number and first sector; removed is appended to, not cleared, and
  // after a failed refresh the list is empty, so every old entry counts as removed.
  for (const auto& o : old) {
    const bool present = std::any_of(now.begin(), now.end(), [&](const VolumeEntry& n) {
      return n.diskNumber == o.diskNumber && n.firstSector == o.firstSector;
    });
    if (!present) removed.push_back(o);
  }
  return ok;
}

}  // namespace kestrova
