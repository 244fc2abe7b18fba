/*
 * Maps between cluster numbers and absolute sectors for a geometry guessed from two directory
 * starts, without a boot sector. DeriveCandidate checks that both observations fit one layout and
 * returns its sectors per cluster and data start. The methods then map cluster numbers to sectors
 * and back, treating a sector in the 32 before cluster 2 as cluster 0.
 */
#include "engines/fat/FatGeometryCandidate.h"

#include <bit>

namespace kestrova::fat {

namespace {

constexpr uint32_t kMaxSectorsPerCluster = 128;

bool InFixedRoot(const FatGeometryCandidate& c, uint64_t sector) {
  const uint64_t first = c.FirstDataSector();
  // Needs at least 32 sectors before cluster 2, so first - 32 never wraps below the partition
  // start.
  return c.dataStart >= kFixedRootSectors && sector < first && sector >= first - kFixedRootSectors;
}

}  // namespace

std::optional<uint64_t> FatGeometryCandidate::ClusterSector(uint32_t n) const {
  if (sectorsPerCluster == 0) return std::nullopt;
  if (n == 0) {
    if (dataStart < kFixedRootSectors) return std::nullopt;
    return FirstDataSector() - kFixedRootSectors;
  }
  // Cluster 1 and numbers above the 28-bit maximum address no cluster.
  if (n < 2 || n > kMaxFormattedCluster) return std::nullopt;
  return FirstDataSector() + uint64_t{n - 2} * sectorsPerCluster;
}

bool FatGeometryCandidate::PlacesAt(uint32_t n, uint64_t sector) const {
  const std::optional<uint64_t> at = ClusterSector(n);
  return at.has_value() && *at == sector;
}

std::optional<uint32_t> FatGeometryCandidate::ClusterStartingAt(uint64_t sector) const {
  if (sectorsPerCluster == 0) return std::nullopt;
  if (InFixedRoot(*this, sector)) return 0;
  if (sector < FirstDataSector()) return std::nullopt;
  const uint64_t offset = sector - FirstDataSector();
  // A sector inside a cluster, not at its start, gives nothing: with 8 sectors per cluster, offset
  // 16 is cluster 4 and offset 17 nothing.
  if (offset % sectorsPerCluster != 0) return std::nullopt;
  const uint64_t n = offset / sectorsPerCluster + 2;
  if (n > kMaxFormattedCluster) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::optional<uint32_t> FatGeometryCandidate::ClusterContaining(uint64_t sector) const {
  if (sectorsPerCluster == 0) return std::nullopt;
  if (InFixedRoot(*this, sector)) return 0;
  if (sector < FirstDataSector()) return std::nullopt;
  // Rounds down to the holding cluster: with 8 sectors per cluster, offset 17 is in cluster 4.
  const uint64_t n = (sector - FirstDataSector()) / sectorsPerCluster + 2;
  if (n > kMaxFormattedCluster) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::optional<FatGeometryCandidate> DeriveCandidate(const DirectoryObservation& a,
                                                    const DirectoryObservation& b, uint64_t partitionStart) {
  // Two sightings of the same cluster give no distance to work with.
  if (a.cluster == b.cluster) return std::nullopt;
  const DirectoryObservation& low = a.cluster < b.cluster ? a : b;
  const DirectoryObservation& high = a.cluster < b.cluster ? b : a;
  // Clusters follow one another in the order of their sectors; a larger
  // cluster at a smaller sector belongs to another volume.
  if (low.cluster < 2 || high.cluster > kMaxFormattedCluster || high.sector <= low.sector)
    return std::nullopt;
  const uint64_t sectorGap = high.sector - low.sector;
  const uint64_t clusterGap = high.cluster - low.cluster;
  // Example: cluster 4 at sector 3000 and cluster 10 at sector 3048 give a gap of 48 over 6
  // clusters, so k = 8; a gap of 50 does not divide by 6 and is refused.
  if (sectorGap % clusterGap != 0) return std::nullopt;
  const uint64_t k = sectorGap / clusterGap;
  // A k of 6 divides evenly but is refused, since it is not a power of two.
  if (k > kMaxSectorsPerCluster || !std::has_single_bit(k)) return std::nullopt;
  const uint64_t before = k * (low.cluster - 2);
  // Cluster 2 lies k × (low − 2) sectors before the lower observation: in the example 16 sectors,
  // at 2984, which must not be before the partition start.
  if (low.sector < before || low.sector - before < partitionStart) return std::nullopt;
  const uint64_t dataStart = low.sector - before - partitionStart;
  // The data start must fit the candidate's 32-bit field; with a partition start of 2048 the
  // example gives 936.
  if (dataStart > UINT32_MAX) return std::nullopt;
  return FatGeometryCandidate{static_cast<uint32_t>(k), static_cast<uint32_t>(dataStart), partitionStart};
}

}  // namespace kestrova::fat
