#pragma once
// The partition table inside a whole-disk image file, read with libblkid's
// partition probing as the kernel reads a device's: MBR with its extended and
// logical partitions, or GPT (its backup header when the primary is damaged).
// The image's sector size is not written anywhere, so it is found: GPT names
// it by where its header lies, an MBR by which size puts file systems where
// its entries point.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "platform/DiskInventory.h"

namespace kestrova::platform {

struct ImagePartition {
  int number = 0;            // as the table numbers it (logical MBR partitions from 5)
  uint64_t firstSector = 0;  // in the image's sectors
  uint64_t sectorCount = 0;
  uint32_t mbrType = 0;    // of an MBR entry; 0 for GPT
  bool container = false;  // an extended MBR partition, which only holds logical ones
};

struct ImageLayout {
  uint32_t sectorSize = 512;
  uint64_t lengthBytes = 0;
  std::string scheme;                      // "dos", "gpt", or "" when there is no table
  std::vector<ImagePartition> partitions;  // by number
};

// Reads the layout of an image file; an error only when it cannot be read.
Result ReadImageLayout(const std::string& path, ImageLayout& out);

// The disk list's questions answered from an image and its layout: the
// image stands as disk `diskName`, its partitions as "p1", "p2", ...
class ImageDeviceQueries final : public IDeviceQueries {
 public:
  ImageDeviceQueries(std::string path, std::string diskName, ImageLayout layout)
      : path_(std::move(path)), diskName_(std::move(diskName)), layout_(std::move(layout)) {}

  // The disk as the disk list reads it: its partitions in 512-byte units.
  DiskNode Disk(int number) const;

  Result DiskGeometryOf(const std::string& diskName, DiskGeometry& geometry, uint64_t& lengthBytes) override;
  Result ProbeVolume(const std::string& deviceName, VolumeProbe& out) override;
  std::string VolumePath(const std::string&) override { return {}; }

 private:
  std::string path_;
  std::string diskName_;
  ImageLayout layout_;
};

}  // namespace kestrova::platform
