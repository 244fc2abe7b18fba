/*
 * Rebuilds a session's entry list when the volumes behind it are listed again. Both merges move
 * the owning pointers out, let TakeOrMake carry over each entry whose region is still listed and
 * make the rest with source id 0, and put the list back together. Numbering runs only then, so new
 * ids avoid those of kept entries. ForgetGoneScans runs last and compares addresses only, keeping
 * just the scanned pointers that still name a listed entry.
 */
#include "ui/workflow/MediaEntries.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/ImageDisks.h"

namespace kestrova::ui {

namespace {

using Entries = std::vector<std::unique_ptr<SourceEntry>>;

// A volume is known by its block device, which keeps its name when another
// disk comes and the disks are numbered anew; other regions by their disk.
bool SameRegion(const VolumeEntry& a, const VolumeEntry& b) {
  // Two entries without a volume path compare by disk number; if either has one, the paths must
  // match, and the region also needs the same first sector and count.
  const bool sameDevice = a.volumePath.empty() && b.volumePath.empty() ? a.diskNumber == b.diskNumber
                                                                       : a.volumePath == b.volumePath;
  return sameDevice && a.firstSector == b.firstSector && a.sectorCount == b.sectorCount;
}

// The entries of `volumes` in their order, each taken from `old` when it
// lists the same region, else new with source id 0.
Entries TakeOrMake(Entries& old, const std::vector<VolumeEntry>& volumes) {
  Entries fresh;
  for (const VolumeEntry& volume : volumes) {
    auto kept = std::find_if(old.begin(), old.end(),
                             [&](const auto& entry) { return entry && SameRegion(entry->volume, volume); });
    std::unique_ptr<SourceEntry> entry;
    if (kept != old.end()) {
      entry = std::move(*kept);
    } else {
      entry = std::make_unique<SourceEntry>();
      entry->sourceId = 0;
    }
    // Kept entries take the new volume record too, so a disk number that changed is brought up to
    // date.
    entry->kind = SourceEntry::Kind::kPartition;
    entry->volume = volume;
    fresh.push_back(std::move(entry));
  }
  return fresh;
}

void NumberNewEntries(RecoverySession& session) {
  for (auto& entry : session.entries) {
    if (entry->sourceId == 0)
      entry->sourceId = UnusedSourceId(session, entry->volume.letter, IsImageEntry(*entry));
  }
}

// Entries that went are dropped from the last scan too: it no longer names them.
void ForgetGoneScans(RecoverySession& session) {
  std::vector<SourceEntry*> scanned;
  for (SourceEntry* entry : session.scanned) {
    for (const auto& e : session.entries) {
      if (e.get() == entry) scanned.push_back(entry);
    }
  }
  session.scanned = scanned;
}

}  // namespace

bool IsImageEntry(const SourceEntry& entry) {
  return entry.IsImage() || platform::IsImageDisk(entry.volume.diskNumber);
}

uint16_t UnusedSourceId(const RecoverySession& session, uint16_t preferred, bool imageRange) {
  const uint32_t first = imageRange ? SourceEntry::kFirstImageId : 1;
  const uint32_t end = imageRange ? 0x10000 : SourceEntry::kFirstImageId;
  std::set<uint32_t> used;
  for (const auto& entry : session.entries) used.insert(entry->sourceId);
  // A preferred id outside the range starts at the range's first id; the search wraps around and
  // stops after one pass. Example: preferred 5 with 5 and 6 taken gives 7.
  uint32_t id = preferred >= first && preferred < end ? preferred : first;
  for (uint32_t tried = 0; tried < end - first && used.count(id) != 0; ++tried)
    id = id + 1 < end ? id + 1 : first;
  return static_cast<uint16_t>(id);
}

void MergeSystemVolumes(RecoverySession& session, const std::vector<VolumeEntry>& volumes) {
  Entries old, images;
  // After these moves session.entries holds only null pointers until the assignment below replaces
  // it.
  for (auto& entry : session.entries) (IsImageEntry(*entry) ? images : old).push_back(std::move(entry));
  session.entries = TakeOrMake(old, volumes);
  for (auto& entry : images) session.entries.push_back(std::move(entry));
  NumberNewEntries(session);
  ForgetGoneScans(session);
}

void MergeDiskVolumes(RecoverySession& session, int32_t disk, const std::vector<VolumeEntry>& volumes) {
  Entries before, old, after;
  for (auto& entry : session.entries) {
    // The disk test checks IsImage only, so the regions of an image taken as a disk count as that
    // disk's entries.
    if (!entry->IsImage() && entry->volume.diskNumber == disk)
      old.push_back(std::move(entry));
    else
      (old.empty() && !entry->IsImage() ? before : after).push_back(std::move(entry));
  }
  Entries fresh = TakeOrMake(old, volumes);
  session.entries.clear();
  for (Entries* part : {&before, &fresh, &after}) {
    for (auto& entry : *part) session.entries.push_back(std::move(entry));
  }
  NumberNewEntries(session);
  ForgetGoneScans(session);
}

}  // namespace kestrova::ui
