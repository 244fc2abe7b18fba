/*
 * Builds and queries a bit map of in-use data clusters, where bit i stands for cluster i + 2.
 * Build must run first. FirstClear and ClearRun then scan bit by bit up to a byte boundary and
 * whole bytes after it. NextFreeExtent turns their cluster indexes into a sector start and length
 * for the sweep.
 */
#include "engines/fat/AllocationBitmap.h"

#include <algorithm>

#include "engines/fat/FatCache.h"

namespace kestrova::fat {

namespace {

// The "bad cluster" value of each width: in use, but not a link.
uint32_t BadClusterMark(FatWidth w) {
  switch (w) {
    case FatWidth::Fat32: return 0x0FFFFFF7;
    case FatWidth::Fat16: return 0xFFF7;
    case FatWidth::Fat12: return 0x0FF7;
  }
  return 0;
}

}  // namespace

void AllocationBitmap::Build(FatCache& fat, const FatGeometry& geometry) {
  clusters_ = geometry.clusterCount;
  bits_.assign((clusters_ + 7) / 8, 0);
  // Bits past the last cluster never count as free space.
  for (uint64_t i = clusters_; i < bits_.size() * 8; ++i) Set(i);
  built_ = true;
  const uint32_t bad = BadClusterMark(geometry.width);
  for (uint64_t n = 2; n <= geometry.MaxCluster(); ++n) {
    uint32_t v = 0;
    if (fat.Entry(static_cast<uint32_t>(n), v) != kSuccess || v == 0) continue;
    Set(n - 2);
    // An end mark or the bad mark leaves only this cluster marked; any other value is the next
    // cluster of a chain, which is in use as well.
    if (fat.IsEndOfChain(v) || v == bad) continue;
    if (v == 1 && geometry.width != FatWidth::Fat32) continue;
    if (!geometry.IsDataCluster(v)) break;
    Set(v - 2);
  }
}

bool AllocationBitmap::IsInUse(uint32_t cluster) const {
  if (cluster < 2 || cluster - 2 >= clusters_) return true;
  return Bit(cluster - 2);
}

uint64_t AllocationBitmap::FirstClear(uint64_t from) const {
  uint64_t i = from;
  while (i < clusters_ && i % 8 != 0) {
    if (!Bit(i)) return i;
    ++i;
  }
  // Example: from 5 with bits 5, 6 and 7 set leaves the first loop at 8, so the byte scan starts
  // at byte 1 and skips each full 0xFF byte.
  uint64_t byte = i / 8;
  while (byte < bits_.size() && bits_[byte] == 0xFF) ++byte;
  for (i = byte * 8; i < clusters_; ++i) {
    if (!Bit(i)) return i;
  }
  return clusters_;
}

uint64_t AllocationBitmap::ClearRun(uint64_t from) const {
  uint64_t i = from;
  while (i < clusters_ && i % 8 != 0 && !Bit(i)) ++i;
  if (i < clusters_ && i % 8 != 0) return i - from;
  uint64_t byte = i / 8;
  while (byte < bits_.size() && bits_[byte] == 0) ++byte;
  // The max keeps i when it reached clusters_ mid-byte: that byte holds set padding bits, so the
  // byte scan stops on it at a lower start.
  for (i = std::max(i, byte * 8); i < clusters_ && !Bit(i); ++i) {
  }
  return i - from;
}

void AllocationBitmap::NextFreeExtent(const FatGeometry& g, uint64_t& start, uint64_t& length) const {
  length = 0;
  if (start > g.partitionSectors) {
    start = g.partitionSectors;
    return;
  }
  // Sectors before the data area hold the tables: a sweep starts at data.
  uint64_t relative = start >= g.dataStart ? start - g.dataStart : 0;
  const uint64_t k = relative / g.sectorsPerCluster;
  if (k < clusters_) {
    const uint64_t first = FirstClear(k);
    if (first < clusters_) {
      // Example: 8 sectors per cluster, data at 100, start 120 gives relative 20 and k 2. If index
      // 2 begins a 3-cluster run, length is (2 + 3) * 8 - 20 = 20 from 120. If index 5 is the
      // first clear one, start becomes 140.
      if (first > k) relative = first * g.sectorsPerCluster;
      length = (first + ClearRun(first)) * g.sectorsPerCluster - relative;
    }
  }
  start = relative + g.dataStart;
  if (start + length > g.partitionSectors)
    length = start >= g.partitionSectors ? 0 : g.partitionSectors - start;
}

}  // namespace kestrova::fat
