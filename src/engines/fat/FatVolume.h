#pragma once
// What every FAT reader of one volume shares: the sector source, the
// geometry and the FAT window.
#include <cstdint>
#include <vector>

#include "core/ResultCode.h"
#include "engines/fat/FatCache.h"
#include "engines/fat/FatGeometry.h"

namespace kestrova {
class SectorSource;
}

namespace kestrova::fat {

struct FatVolume {
  SectorSource* source = nullptr;
  FatGeometry geometry;
  FatCache fat;

  // Reads `bytes` (a whole number of sectors) from absolute sector `first`
  // into `out`; `got` is the bytes that arrived.
  Result ReadAt(int64_t first, uint32_t bytes, uint8_t* out, uint32_t& got) const;
  // Reads the first sector of cluster n into `out` (sectorSize bytes).
  Result ReadClusterHead(uint32_t n, uint8_t* out) const;
};

}  // namespace kestrova::fat
