#pragma once
// Where the records found by a sector sweep belong when no trustworthy boot
// sector says where the $MFT is: the $MFT records met along the way (keyed by
// the sector where each was found), which of them places a record exactly
// where it was found, and how a folder's record number turns into a sector
// through the $MFT that a file below it was attributed to.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engines/ntfs/NtfsRunList.h"

namespace kestrova {

using SharedRuns = std::shared_ptr<const std::vector<NtfsRun>>;

// Sector where a $MFT record was found -> that $MFT's runs. Ordered: when two
// candidates place a record exactly where it was found, the lower sector wins.
using MftCandidateMap = std::map<uint64_t, SharedRuns>;

// The $MFT a record was attributed to. `sectorsPerCluster` is the unit of
// the runs' clusters: the cluster estimate for a $MFT found on the disk, 1
// for the stand-in of a contiguous $MFT, whose single run of length 0 holds
// its first sector (relative to `partitionStart`) as the delta, so that it
// places records exactly whatever the estimate was.
struct MftPlacement {
  uint64_t partitionStart = 0;
  SharedRuns runs;
  int32_t sectorsPerCluster = 1;
};

// The first cluster estimate of a volume from its size alone: small volumes
// get small clusters.
int32_t DefaultSectorsPerCluster(int32_t bytesPerSector, uint64_t sectorCount);

// True for the cluster sizes a volume can have: a power of two of sectors
// and at most 2 MiB. Anything else from a record is damage.
bool IsPlausibleClusterSize(int32_t bytesPerSector, uint64_t sectorsPerCluster);

// The $MFT that places record `number` exactly at `sector`: the first
// candidate (by sector) whose runs, counted in clusters of `estimate`
// sectors from the volume start they imply, map the record there. None does:
// a contiguous $MFT at `partitionStart` that puts the record at `sector`.
MftPlacement LocateOwningMft(const MftCandidateMap& candidates, uint64_t sector, uint32_t number,
                             int32_t estimate, int32_t sectorsPerRecord, uint64_t partitionStart);

// The absolute sector of record `number` through a placement; none when no
// run holds it (or a sparse one does).
std::optional<uint64_t> MapRecordThrough(const MftPlacement& placement, uint32_t number,
                                         int32_t sectorsPerRecord);

}  // namespace kestrova
