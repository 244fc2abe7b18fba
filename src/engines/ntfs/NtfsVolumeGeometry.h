#pragma once
// Where an NTFS volume keeps its records: the boot-sector fields that give the
// sector, cluster and record sizes and the position of the $MFT, and the
// update-sequence layout that goes with the record size.
#include <cstdint>
#include <span>

#include "core/ResultCode.h"

namespace kestrova {

// The volume layout as the engines use it. Sector numbers are absolute on the
// sector source.
struct NtfsVolumeGeometry {
  uint64_t partitionStart = 0;
  uint64_t partitionSectors = 0;
  int32_t bytesPerSector = 512;
  int32_t sectorsPerCluster = 0;
  uint64_t mftStartSector = 0;
  int32_t sectorsPerRecord = 2;
  int32_t recordSize = 1024;
  // The unit in which the $MFT is read during a scan: 1024 records.
  int32_t batchSize = 1024 * 1024;

  uint32_t ClusterBytes() const {
    return static_cast<uint32_t>(sectorsPerCluster) * static_cast<uint32_t>(bytesPerSector);
  }
  // First absolute sector of a cluster (wraps for hostile cluster numbers;
  // a read there is refused by the source).
  uint64_t ClusterToSector(uint64_t cluster) const {
    return partitionStart + cluster * static_cast<uint64_t>(sectorsPerCluster);
  }
};

// Where the update sequence array's saved values go back: one entry per
// 512-byte block of the record, the block size that the volume format uses
// for its sector-tail check whatever the drive's sector size.
struct FixupLayout {
  int32_t entryCount = 2;
  int32_t stride = 512;
};

inline constexpr size_t kNtfsBootReadBytes = 4096;
inline constexpr uint32_t kNtfsFixupBlock = 512;

// Record size, sectors per record, batch size and fixup layout for a sector
// size: records of 1024 bytes on 512-byte sectors, of one sector otherwise.
void DeriveRecordLayout(int32_t bytesPerSector, NtfsVolumeGeometry& geometry, FixupLayout& fixups);

// Fills the geometry from the volume's boot sector (at least 512 bytes). kErrorInvalidParameter
// when the sector or cluster size could not be worked with safely (a sector
// size other than 512, 1024, 2048 or 4096; a cluster of 0 sectors or not a
// power of two up to 128), since every later computation divides by them.
Result ReadNtfsGeometry(std::span<const uint8_t> bootSector, uint64_t partitionStart,
                        uint64_t partitionSectors, NtfsVolumeGeometry& geometry, FixupLayout& fixups);

}  // namespace kestrova
