#pragma once
// Everything formatted FAT recovery holds in memory between the sectors of a
// sweep: geometry candidates, directory starts, files and sectors that wait
// for a geometry, the folders met so far and the folders that received
// files. Every list is capped, so a hostile medium cannot make it grow
// without bound, and the whole state can be saved into a compact blob and
// restored from one, so that an interrupted sweep can go on later.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/FoundItemRecord.h"
#include "engines/fat/FatGeometryCandidate.h"

namespace kestrova::fat {

inline constexpr int32_t kNoCandidate = -1;

// Caps on what a sweep keeps. Beyond them new items are dropped (open
// long-name runs: the oldest goes), so memory stays bounded on any medium.
struct FormattedLimits {
  static constexpr size_t kCandidates = 64;
  static constexpr size_t kObservations = 4096;
  static constexpr size_t kWaitingFiles = 65536;
  static constexpr uint64_t kWaitingSectorBytes = 64ull << 20;
  static constexpr uint32_t kSectorBytes = 65536;
  static constexpr size_t kFolders = 262144;
  static constexpr size_t kContentFolders = 262144;
  static constexpr size_t kOpenRuns = 64;
  static constexpr uint32_t kRunBytes = 20 * 32;
  static constexpr size_t kDepths = 262144;
  static constexpr size_t kNameBytes = 259;
};

struct CandidateEntry {
  FatGeometryCandidate geometry;
  uint32_t support = 0;  // directory starts this geometry placed exactly
  // False for a FAT12/16 boot sector, whose entries have no high word to
  // restore; a geometry found from directory starts may be FAT32.
  bool highWords = true;
};

// A file record found before any geometry placed its folder.
struct WaitingFile {
  FoundItemRecord record;  // firstUnit holds the entry's raw cluster
  uint32_t folder = 0;
  uint64_t entrySector = 0;
  bool probeHighWord = false;  // deleted with a cleared high word
};

// A folder met in a directory entry of the folder `parent`.
struct FolderNode {
  uint32_t parent = 0;
  int32_t candidate = kNoCandidate;
  uint64_t creationTime = 0;
  uint64_t accessTime = 0;
  uint64_t writeTime = 0;
  std::string name;  // at most kNameBytes, cut at a character boundary
};

// A folder that received at least one file record (directly or below).
struct ContentFolder {
  int32_t candidate = kNoCandidate;
  uint64_t entrySector = 0;
};

// Long-name parts at the end of the data read so far whose 8.3 entry lies in
// a sector not yet seen.
struct OpenRun {
  std::vector<uint8_t> bytes;
  uint64_t lastSector = 0;
  uint32_t folder = 0;
  int32_t candidate = kNoCandidate;
  uint8_t checksum = 0;
};

// The candidate and folder with which the sectors after a directory start
// (or a placed sector) are read.
struct SweepContext {
  bool valid = false;
  int32_t candidate = kNoCandidate;
  uint32_t folder = 0;
  uint64_t sector = 0;      // where the context was set
  uint64_t lastSector = 0;  // the last sector read with it
};

class FormattedSweepState {
 public:
  uint32_t rootCluster = 2;
  std::vector<CandidateEntry> candidates;
  std::vector<DirectoryObservation> observations;
  std::vector<WaitingFile> waitingFiles;
  std::map<uint32_t, FolderNode> folders;
  std::map<uint32_t, ContentFolder> contentFolders;
  std::deque<OpenRun> openRuns;
  SweepContext context;
  std::map<uint32_t, uint32_t> depths;

  void Clear();

  // Bounded additions: false when the list is full and nothing was added.
  bool AddCandidate(const CandidateEntry& candidate);
  bool AddObservation(const DirectoryObservation& observation);
  bool AddWaitingFile(const WaitingFile& file);
  bool AddWaitingSector(uint64_t sector, std::span<const uint8_t> data);
  bool PutFolder(uint32_t cluster, FolderNode node);  // replaces an earlier one
  bool AddContentFolder(uint32_t cluster, const ContentFolder& folder);
  void AddOpenRun(OpenRun run);  // the oldest run goes when full
  void AddDepth(uint32_t cluster, uint32_t depth);

  const std::map<uint64_t, std::vector<uint8_t>>& WaitingSectors() const { return waitingSectors_; }
  // (run continuation key, sector) of every waiting sector that could
  // continue a split long-name run, in key then sector order.
  const std::set<std::pair<uint8_t, uint64_t>>& WaitingSectorKeys() const { return waitingKeys_; }
  // Removes and returns the waiting sector at `sector` (empty when none).
  std::vector<uint8_t> TakeWaitingSector(uint64_t sector);
  void ClearWaitingSectors();

  // Appends the whole state to `out` in a versioned little-endian layout.
  void Save(std::vector<uint8_t>& out) const;
  // Replaces the state with the one in `blob`. Every count, length and index
  // is checked against the blob and the caps; on any fault the state is left
  // as it was and the result is false.
  bool Restore(std::span<const uint8_t> blob);

 private:
  std::map<uint64_t, std::vector<uint8_t>> waitingSectors_;
  std::set<std::pair<uint8_t, uint64_t>> waitingKeys_;
  uint64_t waitingSectorBytes_ = 0;
};

}  // namespace kestrova::fat
