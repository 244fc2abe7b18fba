/*
 * Sector reads for FAT readers over the volume's source, in units of geometry.sectorSize.
 */
#include "engines/fat/FatVolume.h"

#include "engines/fat/SectorReads.h"

namespace kestrova::fat {

Result FatVolume::ReadAt(int64_t first, uint32_t bytes, uint8_t* out, uint32_t& got) const {
  got = 0;
  if (source == nullptr) return kErrorInvalidHandle;
  const auto sectorSize = static_cast<uint32_t>(geometry.sectorSize);
  int32_t sectors = 0;
  // bytes is cut to whole sectors: 1000 bytes with 512-byte sectors asks for one sector.
  const Result r = ReadSectorsClamped(*source, out, first, static_cast<int32_t>(bytes / sectorSize),
                                      geometry.sectorSize, sectors);
  got = static_cast<uint32_t>(sectors) * sectorSize;
  return r;
}

Result FatVolume::ReadClusterHead(uint32_t n, uint8_t* out) const {
  uint32_t got = 0;
  const Result r = ReadAt(geometry.ClusterToSector(n), static_cast<uint32_t>(geometry.sectorSize), out, got);
  if (r != kSuccess) return r;
  // A successful read that delivered no sector becomes kErrorReadFault, so callers never use an
  // unfilled buffer.
  return got == 0 ? kErrorReadFault : kSuccess;
}

}  // namespace kestrova::fat
