#pragma once
// The volume's cluster allocation bitmap ($Bitmap), loaded so that a deep
// scan can sweep only the clusters that no live file holds.
#include <cstdint>
#include <vector>

#include "core/ResultCode.h"
#include "engines/ntfs/NtfsRecordReader.h"

namespace kestrova {

class NtfsAllocationMap {
 public:
  // Loads $Bitmap (record 6) through `reader`: 0, or the code of reading its
  // runs or its size. The map never grows beyond what the volume's clusters
  // need, whatever the record claims.
  Result Load(NtfsRecordReader& reader);

  // The next free extent at or after `startSector` (sectors from the
  // partition start): start moved to its first sector, length in sectors;
  // length 0 when no free cluster follows or start lies beyond the volume.
  void NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) const;

  void SetForTesting(std::vector<uint8_t> bits, uint64_t partitionSectors, uint32_t sectorsPerCluster);
  uint64_t size() const { return length_; }
  bool IsAllocated(uint64_t cluster) const { return (bits_[cluster >> 3] >> (cluster & 7)) & 1; }

 private:
  // First cluster at or after `from` whose bit equals `set`; `limit` when none.
  uint64_t FindBit(uint64_t from, bool set) const;

  std::vector<uint8_t> bits_;
  uint64_t length_ = 0;  // bytes of the map in use
  uint64_t partitionSectors_ = 0;
  uint64_t sectorsPerCluster_ = 1;
};

}  // namespace kestrova
