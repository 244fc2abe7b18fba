/*
 * Turns an attribute's run list into runs, sums run lengths, joins separately decoded segments
 * into one list and finds an MFT record's sector through the $MFT runs. A run's first cluster is
 * the running sum of the deltas before it, taken in order with NextRunCluster, so every walk
 * starts at the first run.
 */
#include "engines/ntfs/NtfsRunList.h"

#include "engines/ntfs/NtfsViews.h"

namespace kestrova {

void DecodeRunList(const ByteReader& attribute, std::vector<NtfsRun>& runs) {
  uint64_t pos = NtfsAttributeHeaderView(attribute).RunListOffset();
  const uint64_t end = attribute.size();
  while (pos < end) {
    const uint8_t header = attribute.u8(pos);
    const unsigned lengthSize = header & 0x0F;
    const unsigned offsetSize = header >> 4;
    // The low nibble is the size of the length field and the high nibble the size of the offset
    // field, so a header of 0x21 means a 1-byte length followed by a 2-byte offset.
    if (header == 0 || lengthSize == 0 || lengthSize > 7 || offsetSize > 7) return;
    if (!attribute.Has(pos + 1, lengthSize + offsetSize)) return;
    NtfsRun run;
    run.length = attribute.UintLe(pos + 1, lengthSize) & 0xFFFFFFFFu;
    if (run.length == 0) return;
    run.sparse = offsetSize == 0;
    run.delta = run.sparse ? 0 : attribute.IntLe(pos + 1 + lengthSize, offsetSize);
    runs.push_back(run);
    pos += 1 + lengthSize + offsetSize;
  }
}

uint64_t TotalClusters(const std::vector<NtfsRun>& runs) {
  uint64_t total = 0;
  for (const NtfsRun& run : runs) total += run.length;
  return total;
}

void AppendSegmentRuns(std::vector<NtfsRun>& runs, const std::vector<NtfsRun>& segment, RunListEnd& end) {
  uint64_t segmentCluster = 0;
  bool rebased = false;
  for (NtfsRun run : segment) {
    end.clusters += run.length;
    if (run.sparse) {
      runs.push_back(run);
      continue;
    }
    segmentCluster = NextRunCluster(segmentCluster, run);
    if (!rebased) {
      // Only the segment's first non-sparse run is rebased. Its delta counts from cluster 0, so it
      // becomes the distance from the list's last cluster; the later deltas already chain from the
      // run before them.
      run.delta = static_cast<int64_t>(segmentCluster - end.lastCluster);
      rebased = true;
    }
    end.lastCluster = segmentCluster;
    runs.push_back(run);
  }
}

uint64_t MapRecordToSector(const NtfsVolumeGeometry& geometry, const std::vector<NtfsRun>& mftRuns,
                           uint64_t number) {
  const uint64_t spc = static_cast<uint64_t>(geometry.sectorsPerCluster);
  const uint64_t offset = number * static_cast<uint64_t>(geometry.sectorsPerRecord);
  uint64_t vcnSector = 0;
  uint64_t lcn = 0;
  for (const NtfsRun& run : mftRuns) {
    lcn = NextRunCluster(lcn, run);
    const uint64_t runSectors = run.length * spc;
    // offset and vcnSector are both in sectors: for example, record 5 with 2 sectors per record
    // starts 10 sectors into the $MFT.
    if (offset >= vcnSector && offset - vcnSector < runSectors)
      return geometry.partitionStart + lcn * spc + (offset - vcnSector);
    vcnSector += runSectors;
  }
  return geometry.partitionStart;
}

}  // namespace kestrova
