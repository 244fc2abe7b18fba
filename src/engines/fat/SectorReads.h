#pragma once
// Sector reads that are cut to the end of the medium, so a run that starts
// inside it returns the sectors that exist instead of being refused whole.
#include <cstdint>

#include "core/ResultCode.h"

namespace kestrova {
class SectorSource;
}

namespace kestrova::fat {

// Reads up to `count` sectors from `first`. `got` is the number of whole
// sectors read; kErrorInvalidParameter when `first` lies outside the medium (or is negative).
Result ReadSectorsClamped(SectorSource& source, void* buffer, int64_t first, int32_t count,
                          int32_t sectorSize, int32_t& got);

}  // namespace kestrova::fat
