#pragma once
// The search for lost volumes: a sweep of a disk's sectors outside its
// partition table's volumes (all of them when the table is gone) for FAT,
// exFAT and NTFS boot sectors and their backups (FAT32's six sectors in,
// exFAT's twelve, NTFS's at the volume's last sector). Each candidate is
// checked before it counts: its geometry is consistent, its FAT or MFT lies
// where it says and it ends within the disk. The sweep only reads, in large
// sequential pieces, and looks closer only at sectors that end in 55 AA.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "sources/SectorSource.h"
#include "sources/VolumeEntry.h"

namespace kestrova {

struct SectorRange {
  uint64_t first = 0;
  uint64_t count = 0;
};

struct LostVolume {
  uint64_t firstSector = 0;  // in the medium's sectors
  uint64_t sectorCount = 0;
  std::string fileSystem;  // "NTFS", "FAT32", "FAT" or "exFAT", as the disk list names them
};

// Told the sectors swept so far and the total; false stops the sweep.
using SweepProgress = std::function<bool(uint64_t swept, uint64_t total)>;

// True for a known volume that spans the whole disk (a file system written
// on the disk itself): the volumes it replaced may still lie inside it.
bool CoversDisk(const SectorRange& known, uint64_t totalSectors);

// Sweeps `ranges` of `source` (sectors of `sectorSize` bytes) and returns the
// volumes found, by first sector, none overlapping another or a range of
// `known` (of one that covers the disk, only its start). A stopped sweep
// returns what it found so far.
std::vector<LostVolume> SweepForLostVolumes(SectorSource& source, uint32_t sectorSize,
                                            const std::vector<SectorRange>& ranges,
                                            const std::vector<SectorRange>& known,
                                            const SweepProgress& progress = {});

// Sweeps disk n (a system disk or an image taken as one) outside the volumes
// among `entries` (its entries as the disk list gives them, in `sectorSize`
// sectors; all of it under a file system on the whole disk) and appends the volumes found, marked found and
// numbered after the last entry. This is the search the fronts hand to the source resolver.
Result AppendLostVolumes(int32_t disk, uint32_t sectorSize, std::vector<VolumeEntry>& entries,
                         const SweepProgress& progress = {});

}  // namespace kestrova
