#pragma once
// The scannable regions of every disk: each volume, each unallocated stretch
// longer than a cylinder between and after the volumes, and every disk that
// carries no volume as one whole region. Handed out disk by disk, each disk's
// regions by first sector.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DiskInventory.h"
#include "sources/VolumeEntry.h"

namespace kestrova {

class VolumeList {
 public:
  explicit VolumeList(platform::IDeviceQueries& queries = platform::SystemDeviceQueries())
      : queries_(queries) {}

  // Rebuilds the whole list; false (and an empty list) when the system's
  // block-device tree cannot be read.
  bool Refresh();
  // Rebuilds the list from a whole-disk image instead of the system's disks:
  // the image is attached as a disk (platform/ImageDisks.h) and listed like
  // one, its partition table read from the image itself.
  Result RefreshImage(const std::string& imagePath);
  // The next entry in disk order, then by first sector; false when all were handed out.
  bool Next(VolumeEntry& out);
  // Every entry in the order of Next.
  bool CopyAll(std::vector<VolumeEntry>& out) const;
  // Refreshes, then appends to `removed` every old entry whose disk number
  // and first sector no new entry has.
  bool RefreshAndFindRemoved(const std::vector<VolumeEntry>& old, std::vector<VolumeEntry>& removed);
  void Clear() { drives_.clear(); }

  uint32_t bytesPerSector() const { return bytesPerSector_; }
  // The partition table of the image RefreshImage read: "dos", "gpt", or "" for none.
  const std::string& imageScheme() const { return imageScheme_; }

 private:
  // Disk numbers order as unsigned values.
  using DriveMap = std::map<uint32_t, std::vector<VolumeEntry>>;

  void Build(const std::vector<platform::DiskNode>& disks, platform::IDeviceQueries& queries);
  void CollectVolumes(const std::vector<platform::DiskNode>& disks, platform::IDeviceQueries& queries);
  bool ProbeInto(const std::string& deviceName, platform::IDeviceQueries& queries, VolumeEntry& entry);
  void AddFreeRegionsAndWholeDisks(const std::vector<platform::DiskNode>& disks,
                                   platform::IDeviceQueries& queries);
  void AddFreeRegions(const platform::DiskNode& disk, platform::IDeviceQueries& queries,
                      std::vector<VolumeEntry>& entries);
  void SortDrives();
  void Number();

  platform::IDeviceQueries& queries_;
  uint32_t bytesPerSector_ = 512;
  int64_t sectorsPerCylinder_ = 255 * 63;
  uint32_t cursorDrive_ = 0;
  size_t cursorIndex_ = 0;
  DriveMap drives_;
  std::string imageScheme_;
};

}  // namespace kestrova
