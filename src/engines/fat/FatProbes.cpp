/*
 * Settles cluster questions by reading the first sector of candidate clusters through
 * FatVolume::ReadClusterHead into the one member buffer sector_, which every method reuses.
 * FolderDepth climbs ".." entries toward the root. The two high-word probes try high words 0 to
 * 256 above a given low word. FirstSectorIntact tests a cluster's content against an extension.
 */
#include "engines/fat/FatProbes.h"

#include <unordered_set>

#include "core/ByteReader.h"
#include "core/Text.h"
#include "engines/fatformat/FatDirEntry.h"
#include "engines/filetype/CheckSignature.h"

namespace kestrova::fat {

namespace {

// Paths of FAT volumes stay far below this; a longer ".." climb is damage.
constexpr uint32_t kMaxFolderDepth = 4096;
// The highest high word tried, so each probe reads at most 257 cluster heads.
constexpr uint32_t kMaxProbedHighWord = 256;

}  // namespace

FatProbes::FatProbes(FatVolume& volume)
    : volume_(volume), sector_(static_cast<size_t>(volume.geometry.sectorSize)) {}

uint32_t FatProbes::FolderDepth(uint32_t cluster) {
  const FatGeometry& g = volume_.geometry;
  std::unordered_set<uint32_t> visited;
  uint32_t depth = 0;
  uint32_t f = cluster;
  // The climb stops at the root cluster, after kMaxFolderDepth steps, or at the first sector that
  // does not start like a folder.
  while (depth < kMaxFolderDepth && f != g.rootCluster) {
    visited.insert(f);
    if (volume_.ReadClusterHead(f, sector_.data()) != kSuccess) break;
    const ByteReader s(sector_.data(), sector_.size());
    if (s.u8(11) == kAttrVolumeLabel || s.u8(0) != '.' || !s.Matches(32, "..")) break;
    ++depth;
    // In the ".." entry the high word sits at offset 32+20 and the low word at 32+26; FAT12/16
    // have no high word.
    const uint32_t high = g.IsFat32() ? s.u16le(52) : 0;
    const uint32_t parent = high << 16 | s.u16le(58);
    // ".." names the root with cluster 0.
    if (f == 0 || parent == 0 || !g.IsDataCluster(parent) || visited.count(parent) != 0) break;
    f = parent;
  }
  // Traced: a folder at cluster 100 whose ".." gives 50, where 50's ".." gives 0, yields 2.
  return depth;
}

uint32_t FatProbes::Candidate(uint32_t hi, uint16_t low) const {
  const FatGeometry& g = volume_.geometry;
  // For example, low 0x1234 with hi 3 gives cluster 0x31234.
  const uint32_t c = hi << 16 | low;
  const int64_t sector = g.ClusterToSector(c);
  if (sector < 0 || static_cast<uint64_t>(sector) >= g.partitionStart + g.partitionSectors) return 0;
  return c;
}

uint32_t FatProbes::ProbeFolderHighWord(uint16_t low) {
  for (uint32_t hi = 0; hi <= kMaxProbedHighWord; ++hi) {
    const uint32_t c = Candidate(hi, low);
    // A candidate past the partition's end ends the search; one outside the data area is only
    // skipped.
    if (c == 0) break;
    if (!volume_.geometry.IsDataCluster(c)) continue;
    if (volume_.ReadClusterHead(c, sector_.data()) != kSuccess) break;
    const ByteReader s(sector_.data(), sector_.size());
    // A folder's first sector starts with the "." entry, followed by ".." in the next 32-byte
    // entry.
    if (s.Matches(0, ". ") && s.Matches(32, "..")) return c;
  }
  return low;
}

uint32_t FatProbes::ProbeFileHighWord(uint16_t low, std::string_view extension) {
  if (extension.empty()) return low;
  const std::string ext = ToLowerAscii(extension);
  const FatGeometry& g = volume_.geometry;
  for (uint32_t hi = 0; hi <= kMaxProbedHighWord; ++hi) {
    const uint32_t c = Candidate(hi, low);
    if (c == 0) break;
    if (!g.IsDataCluster(c)) continue;
    if (volume_.ReadClusterHead(c, sector_.data()) != kSuccess) break;
    const auto at = static_cast<uint64_t>(g.ClusterToSector(c));
    // The check also gets the source, the sector size and the cluster's absolute sector; only a
    // result of 1 counts as a match.
    if (CheckSignatureForExtension(checkContext_, sector_.data(), static_cast<uint32_t>(sector_.size()), ext,
                                   volume_.source, g.sectorSize, at) == 1)
      return c;
  }
  return low;
}

int32_t FatProbes::FirstSectorIntact(uint32_t firstCluster, uint64_t size, std::string_view extension) {
  const FatGeometry& g = volume_.geometry;
  if (extension.empty() || size == 0 || !g.IsDataCluster(firstCluster)) return 1;
  // An unreadable cluster counts as intact, so only a definite mismatch gives 0.
  if (volume_.ReadClusterHead(firstCluster, sector_.data()) != kSuccess) return 1;
  const auto at = static_cast<uint64_t>(g.ClusterToSector(firstCluster));
  return CheckSignatureForExtension(checkContext_, sector_.data(), static_cast<uint32_t>(sector_.size()),
                                    ToLowerAscii(extension), volume_.source, g.sectorSize, at) == 1
             ? 1
             : 0;
}

}  // namespace kestrova::fat
