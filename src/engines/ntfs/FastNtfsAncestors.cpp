// The chain of folders above a listed record. Each folder's count of folders
// up to the root is kept for the rest of the scan: every file below a folder
// walks the same chain, so each folder record is read once, and the counts
// and the order of AncestorFolderList come out as a fresh walk per file
// would give them.
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/NtfsListingEntry.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

void CFastNtfsRecovery::NoteAncestor(uint32_t folder) {
  if (ancestorSet_.insert(folder).second) ancestorFolders_.push_back(folder);
}

std::optional<uint32_t> CFastNtfsRecovery::ParentOfFolder(uint32_t folder) {
  if (reader_.ReadRecord(reader_.MapRecordToSector(folder), walkRecord_) != kSuccess) return std::nullopt;
  if (!IsFileRecord(walkRecord_)) return std::nullopt;
  ApplyFixups(walkRecord_, fixups_);
  // A record reused for a file ends the chain; it becomes a lost folder.
  if ((RecordFlags(walkRecord_) & kRecordDirectory) == 0) return std::nullopt;
  AttributeWalk walk = AttributeWalk::Scan(walkRecord_);
  NtfsAttribute attribute;
  NtfsFileName name;
  while (walk.Next(attribute)) {
    if (attribute.type == kAttrFileName)
      return ReadFileName(attribute, name) ? std::optional(name.parent) : std::nullopt;
  }
  return std::nullopt;
}

uint32_t CFastNtfsRecovery::AncestorWalk(uint32_t parent) {
  if (parent == kRootRecord) return 0;
  if (const auto known = depthOf_.find(parent); known != depthOf_.end()) return known->second;

  walkPath_.clear();
  walkVisited_.clear();
  uint32_t above = 0;            // folders counted above the path's end
  size_t cycleStart = SIZE_MAX;  // where the path meets itself, if it does
  for (uint32_t f = parent; f != kRootRecord;) {
    if (const auto known = depthOf_.find(f); known != depthOf_.end()) {
      above = known->second;
      break;
    }
    if (!walkVisited_.insert(f).second) {
      for (size_t i = 0; i < walkPath_.size(); ++i) {
        if (walkPath_[i] == f) cycleStart = i;
      }
      break;
    }
    walkPath_.push_back(f);
    NoteAncestor(f);
    const std::optional<uint32_t> next = ParentOfFolder(f);
    if (!next) break;
    f = *next;
  }
  // Walking from path[i] visits path[i..] and what lies above; inside a cycle
  // it visits the whole cycle before meeting a folder already visited.
  const size_t n = walkPath_.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t from = cycleStart != SIZE_MAX && i >= cycleStart ? cycleStart : i;
    depthOf_[walkPath_[i]] = static_cast<uint32_t>(n - from) + above;
  }
  return depthOf_[parent];
}

}  // namespace kestrova
