/*
 * Builds a FatGeometry from a boot sector and maps cluster numbers to absolute sectors.
 * ParseFatGeometry reads the fields, derives the root folder's size, the data start and the
 * cluster count, and refuses any layout it cannot use.
 */
#include "engines/fat/FatGeometry.h"

#include <algorithm>

#include "core/ByteReader.h"

namespace kestrova::fat {

namespace {

// The most clusters a FAT of each width can address.
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5;
constexpr uint32_t kMaxFat16Clusters = 0xFFF5;
constexpr uint32_t kMaxFat12Clusters = 0xFF5;
constexpr uint32_t kClassicRootSectors = 32;

}  // namespace

int64_t FatGeometry::ClusterToSector(uint32_t n) const {
  const auto base = static_cast<int64_t>(partitionStart + dataStart);
  // Cluster 0, the fixed root, lies in the rootSectors just before the data area.
  if (n == 0) return base - rootSectors;
  // Cluster 2 is the first data cluster: with a partition start of 63, data start 600 and 4
  // sectors per cluster, cluster 5 starts at 663 + 3 × 4 = 675.
  return base + (static_cast<int64_t>(n) - 2) * sectorsPerCluster;
}

bool ParseFatGeometry(std::span<const uint8_t> bootSector, FatGeometry& g) {
  const ByteReader b(bootSector);
  if (!b.Has(0, 512)) return false;
  const uint32_t bytesPerSector = b.u16le(11);
  if (bytesPerSector == 0 || bytesPerSector % 512 != 0) return false;
  g.sectorSize = static_cast<int32_t>(bytesPerSector);
  g.sectorsPerCluster = b.u8(13);
  g.reservedSectors = b.u16le(14);
  g.fatCount = b.u8(16);
  // FAT32 is recognised only by its type label at byte 82; any other label is read with the
  // FAT12/16 layout.
  const bool fat32 = b.Matches(82, "FAT32   ");
  g.fatSectors = fat32 ? b.u32le(36) : b.u16le(22);
  // The 32-bit sector count is used when it is not 0; otherwise the 16-bit count is used.
  g.totalSectors = b.u32le(32) != 0 ? b.u32le(32) : b.u16le(19);
  if (g.sectorsPerCluster == 0 || g.fatCount == 0 || g.fatSectors == 0 || g.totalSectors == 0) return false;

  if (fat32) {
    g.rootCluster = b.u32le(44);
    g.rootSectors = 0;
  } else {
    g.rootCluster = 0;
    // The fixed root folder's size comes from its entry count; a count of 0
    // (damaged) falls back to the classic 512 entries.
    const uint32_t rootEntries = b.u16le(17);
    g.rootSectors =
        rootEntries == 0 ? kClassicRootSectors : (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
  }
  g.dataStart = uint64_t{g.reservedSectors} + uint64_t{g.fatCount} * g.fatSectors + g.rootSectors;
  if (g.dataStart >= g.totalSectors) return false;

  const uint64_t dataClusters = (g.totalSectors - g.dataStart) / g.sectorsPerCluster;
  // A FAT cannot address more clusters than it has entries for.
  const uint64_t fatBits = uint64_t{g.fatSectors} * bytesPerSector * 8;
  uint64_t limit = 0;
  if (fat32) {
    g.width = FatWidth::Fat32;
    // The table's own entry count, less the two reserved first entries, also caps the count: a
    // FAT32 table of 1000 sectors of 512 bytes has 128000 entries and allows 127998 clusters.
    limit = std::min<uint64_t>(kMaxFat32Clusters, fatBits / 32 - std::min<uint64_t>(fatBits / 32, 2));
  } else {
    // Without the FAT32 label, fewer than 4085 data clusters makes the volume FAT12 and any more
    // makes it FAT16.
    g.width = dataClusters < 4085 ? FatWidth::Fat12 : FatWidth::Fat16;
    const unsigned bits = g.width == FatWidth::Fat12 ? 12 : 16;
    const uint64_t most = g.width == FatWidth::Fat12 ? kMaxFat12Clusters : kMaxFat16Clusters;
    limit = std::min<uint64_t>(most, fatBits / bits - std::min<uint64_t>(fatBits / bits, 2));
  }
  g.clusterCount = static_cast<uint32_t>(std::min(dataClusters, limit));
  if (g.clusterCount == 0) return false;
  // A FAT32 root cluster outside the data clusters refuses the volume.
  if (fat32 && !g.IsDataCluster(g.rootCluster)) return false;
  return true;
}

}  // namespace kestrova::fat
