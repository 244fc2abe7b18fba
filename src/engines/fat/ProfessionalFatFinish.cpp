// Formatted FAT recovery: the end of a sweep. Sectors that waited for a
// geometry are read, files that waited are written, and every folder that
// leads to a file gets its record: its own name where its entry was met,
// "LostFolder<cluster>" where the entry is gone.
#include <cstring>
#include <deque>

#include "core/Text.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

Result CProfessionalFatRecovery::FinishSweep() {
  if (log_ == nullptr) return kErrorInvalidHandle;
  fat::SweepContext finishing;
  while (!state_.WaitingSectors().empty()) {
    const uint64_t s = state_.WaitingSectors().begin()->first;
    const std::vector<uint8_t> data = state_.TakeWaitingSector(s);
    PlaceWaitingSector(s, data, finishing);
  }
  state_.openRuns.clear();
  // Files read from the waiting sectors may have waited again; every
  // candidate gets one more try before their folders are written.
  WriteWaitingFiles(0);
  CloseContentFolders();
  WriteFolderRecords();
  state_.contentFolders.clear();
  state_.folders.clear();
  state_.context = {};
  return log_->Flush();
}

// A waiting sector continues an open run, follows the sector read before it,
// or is placed by the best-confirmed candidate: at a cluster start, else
// inside the cluster that holds it. A sector no candidate places stays unread.
void CProfessionalFatRecovery::PlaceWaitingSector(uint64_t s, std::span<const uint8_t> data,
                                                  fat::SweepContext& finishing) {
  if (JoinOpenRun(data, s, finishing)) return;
  if (ReadWithContext(data, s, finishing)) return;
  uint32_t cluster = 0;
  int32_t candidate = BestAtClusterStart(s, 0, cluster);
  if (candidate == fat::kNoCandidate) candidate = BestContaining(s, cluster);
  if (candidate == fat::kNoCandidate) return;
  finishing = {true, candidate, RootOf(cluster), s, s};
  ReadPlace place;
  place.candidate = candidate;
  place.folder = RootOf(cluster);
  place.sector = s;
  ReadAndFollow(data, place);
}

// Adds the missing ancestors of every folder with content, so that each
// written folder hangs under one that is written too (or under the root).
void CProfessionalFatRecovery::CloseContentFolders() {
  std::deque<uint32_t> pending;
  for (const auto& [cluster, content] : state_.contentFolders) pending.push_back(cluster);
  while (!pending.empty()) {
    const uint32_t f = pending.front();
    pending.pop_front();
    fat::ContentFolder content = state_.contentFolders[f];
    if (content.candidate == fat::kNoCandidate) content.candidate = FirstPlacing(f);
    const std::optional<uint32_t> parent = ParentOf(f, content.candidate);
    if (!parent) continue;
    const uint32_t p = RootOf(*parent);
    if (p == state_.rootCluster || p == f || state_.contentFolders.count(p) != 0) continue;
    if (state_.AddContentFolder(p, content)) pending.push_back(p);
  }
}

void CProfessionalFatRecovery::WriteFolderRecords() {
  for (const auto& [cluster, content] : state_.contentFolders) WriteFolderRecord(cluster, content);
}

void CProfessionalFatRecovery::WriteFolderRecord(uint32_t cluster, const fat::ContentFolder& content) {
  const auto known = state_.folders.find(cluster);
  int32_t candidate = content.candidate;
  if (candidate == fat::kNoCandidate && known != state_.folders.end()) candidate = known->second.candidate;
  if (candidate == fat::kNoCandidate) candidate = FirstPlacing(cluster);
  FoundItemRecord r = EmptyRecord();
  r.driveLetter = driveLetter_;
  r.engineKind = static_cast<int32_t>(EngineKind::ProfessionalFat);
  r.isFolder = 1;
  r.isIntact = 1;
  r.firstUnit = static_cast<int32_t>(cluster);
  uint32_t parent = state_.rootCluster;
  if (known != state_.folders.end()) {
    const fat::FolderNode& node = known->second;
    parent = RootOf(node.parent);
    r.creationTime = node.creationTime;
    r.accessTime = node.accessTime;
    r.writeTime = node.writeTime;
    CopyToField(r.name, sizeof r.name, node.name);
    if (candidate != fat::kNoCandidate) {
      const fat::FatGeometryCandidate& c = state_.candidates[static_cast<size_t>(candidate)].geometry;
      r.clusterBytes = static_cast<int32_t>(c.sectorsPerCluster * static_cast<uint32_t>(sectorSize_));
      r.dataStartSector = c.dataStart;
    }
  } else {
    // A folder no geometry places is never listed.
    if (candidate == fat::kNoCandidate) return;
    const std::optional<uint32_t> dotdot = DotDotOf(cluster, candidate);
    if (dotdot && *dotdot != 0 && *dotdot != cluster) parent = *dotdot;
    CopyToField(r.name, sizeof r.name, "LostFolder" + std::to_string(cluster));
  }
  const uint32_t depth = DepthOf(parent, candidate);
  FoundItemRecord* slot = log_->AllocateRecord();
  r.recordIndex = static_cast<int32_t>(log_->RecordIndexOfLast());
  std::memcpy(slot, &r, sizeof r);
  log_->Register(MakeFolderKey(parent, depth), log_->RecordIndexOfLast(), cluster, r.name);
}

}  // namespace kestrova
