#pragma once
// Data runs: where a non-resident attribute's clusters lie, and the mapping of
// an MFT record number to its sector through the $MFT's own runs.
#include <cstdint>
#include <vector>

#include "core/ByteReader.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"

namespace kestrova {

struct NtfsRun {
  uint64_t length = 0;  // clusters; only the low 32 bits are ever filled
  int64_t delta = 0;    // clusters from the previous run's first cluster
  // A run without an offset field holds no clusters on disk: its data reads
  // as zeros. Its delta is 0, so the first cluster of every run is still the
  // sum of the deltas so far.
  bool sparse = false;
};

// Bounds the runs one attribute may collect through an attribute list, so a
// hostile list cannot make memory grow without end. Far beyond any real file.
inline constexpr size_t kMaxRunsPerAttribute = size_t{1} << 21;

// Appends the runs of a non-resident attribute. `attribute` holds exactly the
// attribute's bytes: the list is bounded by the attribute, whatever its size,
// and ends at a zero header, a size nibble above 7, a run of length 0, or a
// run that would pass the attribute's end. Runs decoded before that stay.
void DecodeRunList(const ByteReader& attribute, std::vector<NtfsRun>& runs);

// First cluster of a run given the first cluster of the run before it
// (0 before the first run). Wraps for hostile deltas rather than overflow.
inline uint64_t NextRunCluster(uint64_t previous, const NtfsRun& run) {
  return previous + static_cast<uint64_t>(run.delta);
}

uint64_t TotalClusters(const std::vector<NtfsRun>& runs);

// Where a run list being built from segments ends: the first cluster of its
// last run and the clusters it covers.
struct RunListEnd {
  uint64_t lastCluster = 0;
  uint64_t clusters = 0;
};

// Appends a run list that was decoded on its own (its first delta counts from
// cluster 0, as in every attribute segment) after `runs`, so that the first
// cluster of each run is still the sum of all deltas before it. `end`
// describes `runs` and is moved along.
void AppendSegmentRuns(std::vector<NtfsRun>& runs, const std::vector<NtfsRun>& segment, RunListEnd& end);

// The absolute sector of MFT record `number` through the $MFT runs; the
// partition start when no run holds it (the record read there is invalid).
uint64_t MapRecordToSector(const NtfsVolumeGeometry& geometry, const std::vector<NtfsRun>& mftRuns,
                           uint64_t number);

}  // namespace kestrova
