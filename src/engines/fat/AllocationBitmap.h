#pragma once
// One bit per data cluster, set when the FAT says the cluster is in use. The
// deep scan asks it for the next run of free clusters so that it sweeps only
// space that no live file holds.
#include <cstdint>
#include <vector>

#include "core/ResultCode.h"
#include "engines/fat/FatGeometry.h"

namespace kestrova::fat {

class FatCache;

class AllocationBitmap {
 public:
  // Rebuilds the map from the FAT. A FAT entry that points past the last
  // cluster ends the building: later clusters stay marked free, so damage
  // makes the sweep larger, never smaller.
  void Build(FatCache& fat, const FatGeometry& geometry);
  bool IsBuilt() const { return built_; }
  bool IsInUse(uint32_t cluster) const;

  // From `start` (sectors from the partition start) moves to the first free
  // cluster and gives the length of the free run there in sectors. length 0
  // means no free space lies at or after start.
  void NextFreeExtent(const FatGeometry& geometry, uint64_t& start, uint64_t& length) const;

 private:
  bool Bit(uint64_t index) const { return (bits_[index / 8] >> (index % 8)) & 1; }
  void Set(uint64_t index) { bits_[index / 8] = static_cast<uint8_t>(bits_[index / 8] | 1u << (index % 8)); }
  uint64_t FirstClear(uint64_t from) const;
  uint64_t ClearRun(uint64_t from) const;

  std::vector<uint8_t> bits_;
  uint64_t clusters_ = 0;  // bits that stand for clusters (2 .. clusters_ + 1)
  bool built_ = false;
};

}  // namespace kestrova::fat
