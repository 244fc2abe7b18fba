/*
 * Opens the disk device for an ext partition and keeps its start, sector count and drive letter;
 * nothing is read from the volume.
 */
#include "engines/ext/CFastExtRecovery.h"

#include "sources/DiskFacts.h"

namespace kestrova {

Result CFastExtRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                           uint16_t driveLetter) {
  if (const Result r = OpenDiskDevice(disk, disk_); r != kSuccess) return r;
  startSector_ = startSector;
  sectorCount_ = sectorCount;
  driveLetter_ = driveLetter;
  return kSuccess;
}

}  // namespace kestrova
