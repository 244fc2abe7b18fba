#pragma once
// Where a lost FAT volume's data area begins and how large its clusters are,
// worked out from directory starts alone when the boot sector and FAT can no
// longer be trusted. Cluster n lies at partition start + data start +
// (n - 2) x sectors per cluster; cluster 0 stands for a FAT12/16 fixed root
// in the 32 sectors before the data area.
#include <cstdint>
#include <optional>

namespace kestrova::fat {

// The largest cluster number a FAT can hold (28 bits on FAT32).
inline constexpr uint32_t kMaxFormattedCluster = 0x0FFFFFFF;
// Sectors of the fixed root folder that cluster 0 stands for.
inline constexpr uint32_t kFixedRootSectors = 32;

struct FatGeometryCandidate {
  uint32_t sectorsPerCluster = 0;
  uint32_t dataStart = 0;  // sectors from the partition start to cluster 2
  uint64_t partitionStart = 0;

  bool operator==(const FatGeometryCandidate&) const = default;

  // Absolute sector of cluster 2.
  uint64_t FirstDataSector() const { return partitionStart + dataStart; }
  // Absolute first sector of cluster n (n >= 2, or 0 for the fixed root);
  // nothing for numbers that address no cluster.
  std::optional<uint64_t> ClusterSector(uint32_t n) const;
  // True when cluster n begins exactly at `sector`.
  bool PlacesAt(uint32_t n, uint64_t sector) const;
  // The cluster that begins at `sector`: 0 for a sector of the fixed root,
  // nothing when the sector is not the first of a cluster.
  std::optional<uint32_t> ClusterStartingAt(uint64_t sector) const;
  // The cluster whose sectors include `sector` (0 within the fixed root).
  std::optional<uint32_t> ClusterContaining(uint64_t sector) const;
};

// A directory start seen during a sweep: the folder's own cluster (from its
// "." entry) and the absolute sector that holds it.
struct DirectoryObservation {
  uint32_t cluster = 0;
  uint64_t sector = 0;
};

// The geometry that places both observations, when there is one: the
// clusters must lie in the same order as their sectors, the sector distance
// must be a whole power-of-two multiple (1..128) of the cluster distance, and
// cluster 2 must not lie before the partition start.
std::optional<FatGeometryCandidate> DeriveCandidate(const DirectoryObservation& a,
                                                    const DirectoryObservation& b, uint64_t partitionStart);

}  // namespace kestrova::fat
