#pragma once
// What the system knows about disks and the volumes on them, as plain data
// for the disk list: the partitions sysfs shows under each numbered disk, and
// per device the answers that need the device itself (geometry, file system,
// label, partition-table entry, mount point and space). The device answers go
// through IDeviceQueries so that the list can be built over a fake tree and a
// table of canned answers.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "platform/BlockDevices.h"

namespace kestrova::platform {

struct PartitionNode {
  std::string name;  // "sdb1"
  int number = 0;    // sysfs "partition"
  uint64_t start512 = 0;
  uint64_t size512 = 0;
};

struct DiskNode {
  std::string name;  // "sdb"
  int number = -1;   // the disk number (position in WholeDiskNames)
  uint64_t size512 = 0;
  std::vector<PartitionNode> partitions;  // in sysfs name order
};

// Every numbered disk with its partitions, read from SysRoot().
std::vector<DiskNode> ListDisks();
// False when the block-device tree cannot be read at all.
bool BlockTreeReadable();

// What probing one block device that may hold a volume tells.
struct VolumeProbe {
  std::string fileSystem;       // "NTFS", "FAT32", "FAT", "exFAT", "ext4", ... or "" when none is found
  std::string label;            // "" when the volume has none
  std::string partitionScheme;  // "dos", "gpt", ... of the table entry; "" for none
  uint32_t mbrType = 0;         // the MBR type byte of a "dos" entry
  std::string mountPoint;       // "" when not mounted
  bool hasSpace = false;        // the mounted file system reported its size
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

// Probes `length` bytes from `offset` of an open device or file (0, 0: all
// of it) with libblkid and fills the file system, label and, for a
// partition device, its table entry.
void ProbeContents(int fd, uint64_t offset, uint64_t length, VolumeProbe& out);

class IDeviceQueries {
 public:
  virtual ~IDeviceQueries() = default;
  // Opens the disk ("sdb") and reads its geometry and length in bytes.
  virtual Result DiskGeometryOf(const std::string& diskName, DiskGeometry& geometry,
                                uint64_t& lengthBytes) = 0;
  // Opens the device ("sdb1", or "sdb" for a file system on the whole disk)
  // and probes it; an error when it cannot be opened.
  virtual Result ProbeVolume(const std::string& deviceName, VolumeProbe& out) = 0;
  // The path a volume of that name is opened by; "" when it has none of its own.
  virtual std::string VolumePath(const std::string& deviceName) { return "/dev/" + deviceName; }
};

// The real answers: ioctls, libblkid, mountinfo and statvfs.
IDeviceQueries& SystemDeviceQueries();

}  // namespace kestrova::platform
