#pragma once
// Where a FAT volume keeps its tables, folders and data, derived from the
// boot sector. Every value that later addresses the medium is checked here
// once: a boot sector whose tables would not fit in the volume is refused.
#include <cstdint>
#include <span>

namespace kestrova::fat {

enum class FatWidth { Fat12, Fat16, Fat32 };

struct FatGeometry {
  uint64_t partitionStart = 0;    // sectors from the start of the medium
  uint64_t partitionSectors = 0;  // as given by the opener
  uint16_t driveLetter = 0;
  int32_t sectorSize = 512;  // bytes per sector from the boot sector
  FatWidth width = FatWidth::Fat16;
  uint32_t sectorsPerCluster = 1;
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t fatSectors = 0;    // one FAT
  uint32_t rootCluster = 0;   // 0 on FAT12/16: the fixed root folder
  uint32_t rootSectors = 0;   // sectors of the fixed root folder (0 on FAT32)
  uint64_t dataStart = 0;     // sectors from the partition start
  uint64_t totalSectors = 0;  // of the volume, from the boot sector
  uint32_t clusterCount = 0;  // data clusters: valid numbers are 2 .. clusterCount + 1

  bool IsFat32() const { return width == FatWidth::Fat32; }
  uint32_t ClusterBytes() const { return sectorsPerCluster * static_cast<uint32_t>(sectorSize); }
  uint32_t MaxCluster() const { return clusterCount + 1; }
  bool IsDataCluster(uint64_t n) const { return n >= 2 && n <= MaxCluster(); }
  // Absolute sector of cluster n's first sector; cluster 0 is the fixed root
  // folder. Clusters outside the data area give sectors that reads refuse.
  int64_t ClusterToSector(uint32_t n) const;
  // Absolute sector of the first FAT.
  uint64_t FatStart() const { return partitionStart + reservedSectors; }
};

// Fills `out` from the boot sector (at least 512 bytes). False when the
// values cannot describe a volume: sector size not a multiple of 512,
// no cluster size, no FAT, or tables that end beyond the volume.
bool ParseFatGeometry(std::span<const uint8_t> bootSector, FatGeometry& out);

}  // namespace kestrova::fat
