#pragma once
// Disks, partitions and volumes as Linux shows them: whole-disk block devices
// in /sys/block order stand for the numbered physical drives, partitions come
// from sysfs, mount points from mountinfo. Nothing here ever writes a device.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "platform/FileHandle.h"

namespace kestrova::platform {

inline constexpr uint32_t kMediaRemovable = 11;
inline constexpr uint32_t kMediaFixed = 12;
inline constexpr int kBusTypeUsb = 7;
inline constexpr int kBusTypeSd = 12;

struct DiskGeometry {
  int64_t cylinders = 0;
  uint32_t mediaType = kMediaFixed;
  uint32_t tracksPerCylinder = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t bytesPerSector = 0;
};

// Where a block device lies: its disk number, and for a partition its first
// sector and length in the disk's own sectors.
struct DeviceLocation {
  int disk = -1;
  bool wholeDisk = true;
  uint64_t firstSector = 0;
  uint64_t sectorCount = 0;
  uint32_t sectorSize = 512;
};

// The folder that stands for /sys (tests point it at a fake tree).
void SetSysRootForTesting(const std::string& root);
const std::string& SysRoot();

// Names of the whole-disk block devices ("sda", "nvme0n1", "loop0"), in the
// order that numbers them: disk n is the n-th name.
std::vector<std::string> WholeDiskNames();
std::string DiskPath(int disk);             // "/dev/sdb", or "" when there is none
int DiskNumberOf(const std::string& name);  // "sdb" or "/dev/sdb" -> n, or -1

// Geometry of an open disk; cylinders, tracks and sectors from HDIO_GETGEO
// where the driver answers, else 255 x 63 over the length. A drive of length
// 0 (a card reader without a card) has no geometry: kErrorNoMediaInDrive.
Result QueryGeometry(const FileHandle& disk, const std::string& diskName, DiskGeometry& out);
Result QueryLength(const FileHandle& disk, uint64_t& bytes);
uint32_t LogicalSectorSize(const FileHandle& disk);  // 512 when the device does not say
// Logical sector size of disk n from sysfs (no need to open the device); 512 when unknown.
uint32_t DiskSectorSize(int disk);

// 7 for a disk behind USB, 12 for an SD/MMC card, 0 otherwise.
int BusType(const std::string& diskName);

bool IsRemovableDisk(int disk);
Result GetDiskLength(int disk, uint64_t& bytes);

// Whether `path` names a block device: the stat's error when it names nothing.
Result IsBlockDevicePath(const std::string& path, bool& blockDevice);
// Where /dev/X lies (follows symlinks); kErrorFileNotFound when it is no block device.
Result LocateDevice(const std::string& devicePath, DeviceLocation& out);
// True when the file system holding `path` lies on disk n within sectors
// [first, first + count) of it (count 0: anywhere on the disk): files
// written there could land on the sectors being recovered.
bool PathLiesOnDiskRange(const std::string& path, int disk, int64_t firstSector, int64_t sectorCount);

// The device of the partition of `disk` that starts at `firstSector` (disk
// sectors); the whole disk for sector 0 without a partition there; "" when none.
std::string PartitionDevicePath(int disk, uint64_t firstSector);

// Mount point of a block device, or "" when it is not mounted.
std::string MountPointOf(const std::string& devicePath);

Result GetVolumeFreeBytes(const std::string& volumeDevice, uint64_t& bytes);
// "NTFS", "FAT32", "FAT", "exFAT", or the file-system type as libblkid names it.
std::string FileSystemDisplayName(const std::string& blkidType, const std::string& blkidVersion);
Result GetVolumeFileSystem(const std::string& volumeDevice, std::string& name);
void FlushVolume(const std::string& volumeDevice);
Result GetFileLength(const std::string& path, uint64_t& bytes);

}  // namespace kestrova::platform
