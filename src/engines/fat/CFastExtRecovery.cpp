/*
 * Opens the given disk read-only and, only on success, keeps the partition's start, sector count
 * and drive letter; a disk with no path gives kErrorFileNotFound.
 */
#include "engines/fat/CFastExtRecovery.h"

#include "platform/BlockDevices.h"

namespace kestrova {

Result CFastExtRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                           uint16_t driveLetter) {
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  if (const Result r = disk_.OpenReadOnly(path); r != kSuccess) return r;
  startSector_ = startSector;
  sectorCount_ = sectorCount;
  driveLetter_ = driveLetter;
  return kSuccess;
}

}  // namespace kestrova
