#include "engines/ntfs/NtfsMftPlacement.h"

namespace kestrova {

namespace {

// A cluster of more than 2 MiB does not exist on any NTFS volume.
constexpr uint64_t kMaxClusterBytes = uint64_t{2} << 20;

// Sector (relative to the volume start) of `offset` sectors into the $MFT
// through `runs` in clusters of `spc` sectors. Unsigned arithmetic wraps for
// hostile deltas; a wrapped sector is refused by the source.
std::optional<uint64_t> MapOffset(const std::vector<NtfsRun>& runs, uint64_t spc, uint64_t offset) {
  uint64_t vcnSector = 0;
  uint64_t lcnSector = 0;
  for (const NtfsRun& run : runs) {
    lcnSector += static_cast<uint64_t>(run.delta) * spc;
    if (run.length == 0) return lcnSector + offset;  // a contiguous stand-in
    const uint64_t runSectors = run.length * spc;
    if (offset >= vcnSector && offset - vcnSector < runSectors) {
      if (run.sparse) return std::nullopt;
      return lcnSector + (offset - vcnSector);
    }
    vcnSector += runSectors;
  }
  return std::nullopt;
}

}  // namespace

int32_t DefaultSectorsPerCluster(int32_t bytesPerSector, uint64_t sectorCount) {
  const double mib = static_cast<double>(sectorCount) * bytesPerSector / (1024.0 * 1024.0);
  const double m = static_cast<double>(bytesPerSector / 512);
  if (mib > 7 * m && mib <= 512 * m) return 1;
  if (mib > 512 * m && mib <= 1024 * m) return 2;
  if (mib > 1024 * m && mib <= 2048 * m) return 4;
  return 8;
}

bool IsPlausibleClusterSize(int32_t bytesPerSector, uint64_t sectorsPerCluster) {
  if (bytesPerSector <= 0 || sectorsPerCluster == 0) return false;
  if ((sectorsPerCluster & (sectorsPerCluster - 1)) != 0) return false;
  return sectorsPerCluster <= kMaxClusterBytes / static_cast<uint64_t>(bytesPerSector);
}

MftPlacement LocateOwningMft(const MftCandidateMap& candidates, uint64_t sector, uint32_t number,
                             int32_t estimate, int32_t sectorsPerRecord, uint64_t partitionStart) {
  const uint64_t e = static_cast<uint64_t>(estimate);
  const uint64_t offset = uint64_t{number} * static_cast<uint64_t>(sectorsPerRecord);
  for (const auto& [key, runs] : candidates) {
    if (!runs || runs->empty()) continue;
    const uint64_t firstRunSectors = static_cast<uint64_t>(runs->front().delta) * e;
    const uint64_t base = key - firstRunSectors;
    const std::optional<uint64_t> expected = MapOffset(*runs, e, offset);
    if (expected && base + *expected == sector)
      return {firstRunSectors == 0 ? partitionStart : base, runs, estimate};
  }
  // No $MFT found so far explains the record: take it as part of a
  // contiguous $MFT of this volume that puts it exactly where it lies.
  NtfsRun standIn;
  standIn.length = 0;
  standIn.delta = static_cast<int64_t>(sector - offset - partitionStart);
  return {partitionStart, std::make_shared<const std::vector<NtfsRun>>(1, standIn), 1};
}

std::optional<uint64_t> MapRecordThrough(const MftPlacement& placement, uint32_t number,
                                         int32_t sectorsPerRecord) {
  if (!placement.runs || placement.sectorsPerCluster <= 0) return std::nullopt;
  const uint64_t offset = uint64_t{number} * static_cast<uint64_t>(sectorsPerRecord);
  const std::optional<uint64_t> relative =
      MapOffset(*placement.runs, static_cast<uint64_t>(placement.sectorsPerCluster), offset);
  if (!relative) return std::nullopt;
  return placement.partitionStart + *relative;
}

}  // namespace kestrova
