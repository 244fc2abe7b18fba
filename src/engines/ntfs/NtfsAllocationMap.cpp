/*
 * Loads the volume's $Bitmap into bits_, one bit per cluster with a set bit meaning allocated, and
 * answers where the next unallocated stretch of sectors begins and how long it is. Load (or
 * SetForTesting) fills bits_, length_, partitionSectors_ and sectorsPerCluster_; NextFreeExtent
 * and FindBit only read them. length_ bounds every bit search, and partitionSectors_ bounds every
 * extent returned.
 */
#include "engines/ntfs/NtfsAllocationMap.h"

#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
// Large runs are read in pieces so one read never asks for gigabytes.
constexpr uint64_t kMapReadPiece = 1024 * 1024;
}  // namespace

// Only failures to read the record's runs or size are returned. Failed data reads leave zeros, so
// a loaded map always answers success.
Result NtfsAllocationMap::Load(NtfsRecordReader& reader) {
  const NtfsVolumeGeometry& g = reader.geometry();
  const uint64_t sector = reader.MapRecordToSector(kBitmapRecord);
  std::vector<NtfsRun> runs;
  if (const Result r = reader.ReadRecordRuns(sector, kAttrData, runs); r != kSuccess) return r;
  uint64_t bitmapBytes = 0;
  if (const Result r = reader.ReadDataSize(sector, bitmapBytes); r != kSuccess) return r;

  const uint64_t bps = static_cast<uint64_t>(g.bytesPerSector);
  const uint64_t spc = static_cast<uint64_t>(g.sectorsPerCluster);
  // For example, 1000000 sectors at 8 sectors per cluster is 125000 clusters, which needs 15625
  // bytes.
  const uint64_t volumeClusters = g.partitionSectors / spc;
  const uint64_t runBytes = TotalClusters(runs) * spc * bps;
  // The smallest of what the record claims, what its runs hold, and what the volume needs.
  length_ = std::min({bitmapBytes, runBytes, (volumeClusters + 7) / 8});
  partitionSectors_ = g.partitionSectors;
  sectorsPerCluster_ = spc;
  // Rounded up to whole sectors so every read lands on full sectors. For example, 15625 bytes
  // become 15872 at 512 bytes per sector; bytes past length_ are never searched.
  bits_.assign(static_cast<size_t>((length_ + bps - 1) / bps * bps), 0);

  // Each run lands at its own place in the map even when a read fails, so an
  // unreadable piece leaves its clusters free (swept) rather than shifting
  // the runs after it onto the wrong clusters.
  uint64_t filled = 0;
  uint64_t lcn = 0;
  for (const NtfsRun& run : runs) {
    // Stops once the buffer is full, whatever runs remain.
    if (filled >= bits_.size()) break;
    lcn = NextRunCluster(lcn, run);
    // A run's share is cut to the space left in bits_.
    const uint64_t sectors = std::min(run.length * spc, (bits_.size() - filled) / bps);
    // Sparse runs are not read and stay zero (free).
    for (uint64_t done = 0; !run.sparse && done < sectors;) {
      // At most 2048 sectors per read with 512-byte sectors.
      const uint64_t piece = std::min(sectors - done, kMapReadPiece / bps);
      int32_t got = 0;
      reader.source().ReadSectors(bits_.data() + filled + done * bps,
                                  static_cast<int64_t>(g.ClusterToSector(lcn) + done),
                                  static_cast<int32_t>(piece), g.bytesPerSector, &got);
      done += piece;
    }
    // Advances by the run's full share whether or not it was read.
    filled += sectors * bps;
  }
  return kSuccess;
}

void NtfsAllocationMap::SetForTesting(std::vector<uint8_t> bits, uint64_t partitionSectors,
                                      uint32_t sectorsPerCluster) {
  bits_ = std::move(bits);
  length_ = bits_.size();
  partitionSectors_ = partitionSectors;
  // A zero cluster size becomes 1 so NextFreeExtent's division is defined.
  sectorsPerCluster_ = sectorsPerCluster == 0 ? 1 : sectorsPerCluster;
}

// Checks single bits up to a byte boundary, then skips whole bytes whose bits are all the opposite
// of `set`, then checks single bits again. From 13, for example, it checks 13, 14 and 15 before
// skipping bytes.
uint64_t NtfsAllocationMap::FindBit(uint64_t from, bool set) const {
  const uint64_t limit = length_ * 8;
  // Looking for a set bit skips 0x00 bytes; looking for a clear bit skips 0xFF bytes.
  const uint8_t skip = set ? 0x00 : 0xFF;
  uint64_t c = from;
  while (c < limit && (c & 7) != 0) {
    if (IsAllocated(c) == set) return c;
    ++c;
  }
  while (c < limit && bits_[c >> 3] == skip) c += 8;
  for (; c < limit; ++c) {
    if (IsAllocated(c) == set) return c;
  }
  return limit;
}

// Example with 8 sectors per cluster: start 96 is cluster 12; if clusters 12 and 13 are allocated,
// 14–16 free and 17 allocated, start becomes 112 and length 24.
void NtfsAllocationMap::NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) const {
  lengthSectors = 0;
  // Past the volume, the start is clamped to its end and the length stays 0. A start exactly at
  // the end goes on.
  if (startSector > partitionSectors_) {
    startSector = partitionSectors_;
    return;
  }
  const uint64_t limit = length_ * 8;
  const uint64_t k = startSector / sectorsPerCluster_;
  // A cluster beyond the map leaves length 0.
  if ((k >> 3) < length_) {
    uint64_t first = k;
    if (IsAllocated(k)) {
      first = FindBit(k, false);
      // Start moves only when a free cluster exists; otherwise length stays 0.
      if (first < limit) startSector += (first - k) * sectorsPerCluster_;
    }
    // The extent ends at the next allocated cluster or at the end of the map.
    if (first < limit) lengthSectors = (FindBit(first, true) - first) * sectorsPerCluster_;
  }
  // Never reaches past the volume's last sector.
  if (startSector + lengthSectors > partitionSectors_)
    lengthSectors = startSector >= partitionSectors_ ? 0 : partitionSectors_ - startSector;
}

}  // namespace kestrova
