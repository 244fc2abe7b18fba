/*
 * Clamps a sector read to the end of the medium before passing it to the source.
 */
#include "engines/fat/SectorReads.h"

#include <algorithm>

#include "sources/SectorSource.h"

namespace kestrova::fat {

Result ReadSectorsClamped(SectorSource& source, void* buffer, int64_t first, int32_t count,
                          int32_t sectorSize, int32_t& got) {
  got = 0;
  const int64_t total = source.TotalSectors();
  if (first < 0 || first >= total || count <= 0) return kErrorInvalidParameter;
  // With total 100, first 98 and count 5, only n = 2 sectors are asked for.
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, total - first));
  int32_t read = 0;
  const Result r = source.ReadSectors(buffer, first, n, sectorSize, &read);
  // A negative count from the source is reported as 0.
  got = std::max(read, 0);
  return r;
}

}  // namespace kestrova::fat
