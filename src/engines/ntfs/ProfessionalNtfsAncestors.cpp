// The chain of folders above a listed record, read through the $MFT that the
// record was attributed to. Each folder met becomes a folder candidate for
// the second pass.
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
// Folder records remembered by sector; past this the memory is started anew.
constexpr size_t kMaxRememberedLinks = size_t{1} << 20;
}  // namespace

uint32_t CProfessionalNtfsRecovery::AncestorWalk(uint32_t parent, const MftPlacement& placement) {
  visited_.clear();
  uint32_t depth = 0;
  for (uint32_t f = parent; f != kRootRecord && depth < kMaxAncestorDepth;) {
    if (!visited_.insert(f).second) break;  // a chain that loops ends here
    NoteFolderCandidate(f, placement);
    ++depth;
    const std::optional<uint64_t> sector = MapRecordThrough(placement, f, geometry_.sectorsPerRecord);
    // Only a folder record that still carries the folder's own number is
    // followed further up.
    if (!sector) break;
    const FolderLink link = LinkAt(*sector);
    if (!link.follow || link.ownNumber != f) break;
    f = link.parent;
  }
  return depth;
}

void CProfessionalNtfsRecovery::NoteFolderCandidate(uint32_t number, const MftPlacement& placement) {
  if (folderCandidates_.size() >= kMaxFolderCandidates) return;
  if (!candidateNumbers_.insert(number).second) return;
  folderCandidates_.push_back({number, placement});
}

CProfessionalNtfsRecovery::FolderLink CProfessionalNtfsRecovery::LinkAt(uint64_t sector) {
  if (const auto known = links_.find(sector); known != links_.end()) return known->second;
  FolderLink link;
  if (reader_.ReadRecord(sector, linkRecord_) == kSuccess && IsFileRecord(linkRecord_)) {
    ApplyFixups(linkRecord_, fixups_);
    const NtfsRecordHeaderView header(linkRecord_);
    const uint32_t recordSize = static_cast<uint32_t>(geometry_.recordSize);
    const uint32_t firstAttribute = header.FirstAttributeOffset();
    const uint32_t bytesInUse = header.BytesInUse();
    link.ownNumber = header.RecordNumber();
    const bool directory = (RecordFlags(linkRecord_) & kRecordDirectory) != 0;
    if (directory && firstAttribute < recordSize && firstAttribute <= bytesInUse &&
        bytesInUse <= recordSize) {
      AttributeWalk walk = AttributeWalk::Scan(linkRecord_);
      NtfsAttribute attribute;
      NtfsFileName name;
      while (walk.Next(attribute)) {
        if (attribute.type != kAttrFileName) continue;
        link.follow = ReadFileName(attribute, name);
        link.parent = name.parent;
        break;
      }
    }
  }
  if (links_.size() >= kMaxRememberedLinks) links_.clear();
  links_.emplace(sector, link);
  return link;
}

}  // namespace kestrova
