// Formatted FAT recovery: the hooks the deep scan calls for directory
// sectors, the geometry candidates they yield, and the long-name runs that a
// sector boundary splits.
#include <algorithm>

#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fat/LongNameRun.h"
#include "engines/fatformat/FatDirEntry.h"

namespace kestrova {

namespace {

// Waiting sectors tried as the continuation of one long-name run.
constexpr size_t kMaxRunCandidates = 64;

}  // namespace

bool CProfessionalFatRecovery::IsDirectoryStart(std::span<const uint8_t> sector) {
  return fat::IsDotPair(ByteReader(sector), 0);
}

Result CProfessionalFatRecovery::OnDirectoryStart(std::span<const uint8_t> data, uint64_t s) {
  if (log_ == nullptr) return kErrorInvalidHandle;
  if (data.size() < 2 * fat::kDirEntrySize) return kErrorInvalidParameter;
  const ByteReader block(data);
  const uint32_t m = uint32_t{block.u16le(20)} << 16 | block.u16le(26);
  // A "." entry that names no cluster belongs to no folder that can be placed.
  if (m < 2 || m > fat::kMaxFormattedCluster) return kSuccess;
  int32_t candidate = LookupPlacing(m, s);
  if (candidate == fat::kNoCandidate) {
    DeriveFromObservations(m, s);
    state_.AddObservation({m, s});
    candidate = LookupPlacing(m, s);
  }
  if (candidate != fat::kNoCandidate) {
    ++state_.candidates[static_cast<size_t>(candidate)].support;
    WriteWaitingFiles(candidatesTriedOnWaiting_);
    state_.context = {true, candidate, m, s, s};
  } else {
    // The sectors after this start belong to a folder no geometry places yet.
    state_.context.valid = false;
  }
  ReadPlace place;
  place.candidate = candidate;
  place.folder = m;
  place.sector = s;
  ReadAndFollow(data, place);
  return kSuccess;
}

Result CProfessionalFatRecovery::OnDirectorySector(std::span<const uint8_t> data, uint64_t s) {
  if (log_ == nullptr) return kErrorInvalidHandle;
  if (data.size() < fat::kDirEntrySize) return kSuccess;
  if (JoinOpenRun(data, s, state_.context)) return kSuccess;
  if (ReadWithContext(data, s, state_.context)) return kSuccess;
  // Only a geometry that has placed a directory start is trusted to place a
  // sector now; a fresh format's boot sector would otherwise claim the old
  // volume's sectors. The others wait for the end of the sweep.
  uint32_t cluster = 0;
  const int32_t candidate = BestAtClusterStart(s, 1, cluster);
  if (candidate != fat::kNoCandidate) {
    state_.context = {true, candidate, RootOf(cluster), s, s};
    ReadPlace place;
    place.candidate = candidate;
    place.folder = RootOf(cluster);
    place.sector = s;
    ReadAndFollow(data, place);
    return kSuccess;
  }
  state_.AddWaitingSector(s, data);
  return kSuccess;
}

int32_t CProfessionalFatRecovery::LookupPlacing(uint32_t cluster, uint64_t sector) const {
  for (size_t i = 0; i < state_.candidates.size(); ++i)
    if (state_.candidates[i].geometry.PlacesAt(cluster, sector)) return static_cast<int32_t>(i);
  return fat::kNoCandidate;
}

// Pairs the new directory start with each earlier one; the first pair that
// gives a geometry adds it.
int32_t CProfessionalFatRecovery::DeriveFromObservations(uint32_t cluster, uint64_t sector) {
  if (state_.candidates.size() >= fat::FormattedLimits::kCandidates) return fat::kNoCandidate;
  const fat::DirectoryObservation now{cluster, sector};
  for (const fat::DirectoryObservation& earlier : state_.observations) {
    const auto derived = fat::DeriveCandidate(earlier, now, partitionStart_);
    if (!derived) continue;
    if (!state_.AddCandidate({*derived, 1, true})) return fat::kNoCandidate;
    return static_cast<int32_t>(state_.candidates.size() - 1);
  }
  return fat::kNoCandidate;
}

// The candidate with the most confirmed directory starts (the earlier on a
// tie) among those that begin a cluster at `sector`.
int32_t CProfessionalFatRecovery::BestAtClusterStart(uint64_t sector, uint32_t minSupport,
                                                     uint32_t& cluster) const {
  int32_t best = fat::kNoCandidate;
  for (size_t i = 0; i < state_.candidates.size(); ++i) {
    const fat::CandidateEntry& c = state_.candidates[i];
    if (c.support < minSupport) continue;
    const std::optional<uint32_t> n = c.geometry.ClusterStartingAt(sector);
    if (!n) continue;
    if (best == fat::kNoCandidate || c.support > state_.candidates[static_cast<size_t>(best)].support) {
      best = static_cast<int32_t>(i);
      cluster = *n;
    }
  }
  return best;
}

int32_t CProfessionalFatRecovery::BestContaining(uint64_t sector, uint32_t& cluster) const {
  int32_t best = fat::kNoCandidate;
  for (size_t i = 0; i < state_.candidates.size(); ++i) {
    const fat::CandidateEntry& c = state_.candidates[i];
    const std::optional<uint32_t> n = c.geometry.ClusterContaining(sector);
    if (!n) continue;
    if (best == fat::kNoCandidate || c.support > state_.candidates[static_cast<size_t>(best)].support) {
      best = static_cast<int32_t>(i);
      cluster = *n;
    }
  }
  return best;
}

// The first candidate that puts the cluster's first sector on the medium.
int32_t CProfessionalFatRecovery::FirstPlacing(uint32_t cluster) const {
  const auto total = static_cast<uint64_t>(std::max<int64_t>(source_.TotalSectors(), 0));
  for (size_t i = 0; i < state_.candidates.size(); ++i) {
    const std::optional<uint64_t> at = state_.candidates[i].geometry.ClusterSector(RootOf(cluster));
    if (at && *at < total) return static_cast<int32_t>(i);
  }
  return fat::kNoCandidate;
}

// True when the entry sector lies in the folder's first cluster (or in the
// fixed root) as the candidate places it.
bool CProfessionalFatRecovery::PlacesEntry(int32_t candidate, uint32_t folder, uint64_t entrySector) const {
  const fat::FatGeometryCandidate& c = state_.candidates[static_cast<size_t>(candidate)].geometry;
  const std::optional<uint64_t> at = c.ClusterSector(folder);
  const uint64_t span = folder == 0 ? fat::kFixedRootSectors : c.sectorsPerCluster;
  return at && entrySector >= *at && entrySector - *at < span;
}

void CProfessionalFatRecovery::ReadAndFollow(std::span<const uint8_t> data, ReadPlace place) {
  std::optional<fat::OpenRun> run = ReadEntries(data, place);
  if (run) FollowRun(std::move(*run));
}

// A sector right after the context's start (within one cluster) or right
// after the last sector read with it continues the same folder.
bool CProfessionalFatRecovery::ReadWithContext(std::span<const uint8_t> data, uint64_t s,
                                               fat::SweepContext& context) {
  if (!context.valid || s <= context.sector) return false;
  const uint32_t spc = state_.candidates[static_cast<size_t>(context.candidate)].geometry.sectorsPerCluster;
  if (s - context.sector > spc && s != context.lastSector + 1) return false;
  context.lastSector = s;
  ReadPlace place;
  place.candidate = context.candidate;
  place.folder = context.folder;
  place.sector = s;
  ReadAndFollow(data, place);
  return true;
}

bool CProfessionalFatRecovery::ContinuesRun(const fat::OpenRun& run, std::span<const uint8_t> data,
                                            uint64_t s) const {
  const bool adjacent = s == run.lastSector + 1;
  bool sameCluster = false;
  bool clusterStart = run.candidate == fat::kNoCandidate;
  if (run.candidate != fat::kNoCandidate) {
    const fat::FatGeometryCandidate& c = state_.candidates[static_cast<size_t>(run.candidate)].geometry;
    const auto here = c.ClusterContaining(s);
    sameCluster = here && here == c.ClusterContaining(run.lastSector);
    clusterStart = c.ClusterStartingAt(s).has_value();
  }
  const std::optional<uint8_t> key = fat::RunContinuationKey(data);
  if (key && *key == run.checksum && (adjacent || sameCluster || clusterStart)) return true;
  // A deleted 8.3 entry no longer carries its checksum: only its place ties it to the run.
  return data.size() >= fat::kDirEntrySize && data[0] == fat::kDeletedMark &&
         data[11] != fat::kAttrLongName && (adjacent || sameCluster);
}

// Joins the sector to the newest open run it continues and reads the two as one.
bool CProfessionalFatRecovery::JoinOpenRun(std::span<const uint8_t> data, uint64_t s,
                                           fat::SweepContext& context) {
  for (auto it = state_.openRuns.rbegin(); it != state_.openRuns.rend(); ++it) {
    if (!ContinuesRun(*it, data, s)) continue;
    const fat::OpenRun run = std::move(*it);
    state_.openRuns.erase(std::next(it).base());
    uint32_t folder = run.folder;
    std::optional<fat::OpenRun> tail = ReadJoined(run, data, s, folder);
    if (run.candidate != fat::kNoCandidate) context = {true, run.candidate, folder, s, s};
    if (tail) FollowRun(std::move(*tail));
    return true;
  }
  return false;
}

// Looks among the waiting sectors for the one that continues the run, joins
// and reads them, and goes on while the joined data again ends inside a
// long name. A run nothing continues is kept for the sectors still to come.
void CProfessionalFatRecovery::FollowRun(fat::OpenRun run) {
  for (;;) {
    const auto& keys = state_.WaitingSectorKeys();
    std::optional<uint64_t> found;
    // Many waiting sectors can share a checksum; only the first few in
    // sector order are tried, so a sweep over hostile sectors stays linear.
    size_t tried = 0;
    for (auto it = keys.lower_bound({run.checksum, 0});
         it != keys.end() && it->first == run.checksum && tried < kMaxRunCandidates; ++it, ++tried) {
      const auto& sectors = state_.WaitingSectors();
      const auto data = sectors.find(it->second);
      if (data != sectors.end() && ContinuesRun(run, data->second, it->second)) {
        found = it->second;
        break;
      }
    }
    if (!found) {
      state_.AddOpenRun(std::move(run));
      return;
    }
    const std::vector<uint8_t> data = state_.TakeWaitingSector(*found);
    uint32_t folder = run.folder;
    std::optional<fat::OpenRun> tail = ReadJoined(run, data, *found, folder);
    if (!tail) return;
    run = std::move(*tail);
  }
}

std::optional<fat::OpenRun> CProfessionalFatRecovery::ReadJoined(const fat::OpenRun& run,
                                                                 std::span<const uint8_t> data, uint64_t s,
                                                                 uint32_t& folderAfter) {
  std::vector<uint8_t> joined;
  joined.reserve(run.bytes.size() + data.size());
  joined.assign(run.bytes.begin(), run.bytes.end());
  joined.insert(joined.end(), data.begin(), data.end());
  ReadPlace place;
  place.candidate = run.candidate;
  place.folder = run.folder;
  place.sector = s;
  place.prefixBytes = run.bytes.size();
  place.prefixSector = run.lastSector;
  std::optional<fat::OpenRun> tail = ReadEntries(joined, place);
  folderAfter = place.folder;
  return tail;
}

// Writes the waiting files that candidates from `firstCandidate` on place.
void CProfessionalFatRecovery::WriteWaitingFiles(size_t firstCandidate) {
  const size_t count = state_.candidates.size();
  if (firstCandidate >= count || state_.waitingFiles.empty()) {
    candidatesTriedOnWaiting_ = count;
    return;
  }
  std::vector<fat::WaitingFile> waiting = std::move(state_.waitingFiles);
  state_.waitingFiles.clear();
  for (const fat::WaitingFile& f : waiting) {
    int32_t placing = fat::kNoCandidate;
    for (size_t i = firstCandidate; i < count && placing == fat::kNoCandidate; ++i)
      if (PlacesEntry(static_cast<int32_t>(i), f.folder, f.entrySector)) placing = static_cast<int32_t>(i);
    if (placing == fat::kNoCandidate) {
      state_.AddWaitingFile(f);
      continue;
    }
    WriteFileRecord(f.record, f.folder, placing, f.probeHighWord);
    NoteContent(f.folder, placing, f.entrySector);
  }
  candidatesTriedOnWaiting_ = count;
}

}  // namespace kestrova
