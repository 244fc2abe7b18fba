#pragma once
// The media entries of a recovery session as the lists behind them change:
// the system's disks listed anew, an image's table read again, a search that
// found lost volumes. An entry whose region is still listed keeps its engine
// and source id, so results already shown still find the engine that made
// them; a new entry gets a source id no other entry holds.
#include <cstdint>
#include <vector>

#include "sources/VolumeEntry.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

// True for the entries of an image file: the image itself, or a region of an
// image taken as a disk. They stay listed when the system's disks change.
bool IsImageEntry(const SourceEntry& entry);

// A source id that no entry holds: volumes of the system's disks take ids
// below SourceEntry::kFirstImageId (`preferred` when it is free), image
// entries from it on.
uint16_t UnusedSourceId(const RecoverySession& session, uint16_t preferred, bool imageRange);

// Replaces the entries of the system's disks by `volumes`, ahead of the
// image entries, which stay. Volumes found by a search go with them: the disk
// they were found on may now have another number.
void MergeSystemVolumes(RecoverySession& session, const std::vector<VolumeEntry>& volumes);

// Replaces the entries of disk `disk` (a system disk or an image taken as
// one) by `volumes`, where they were, or after every other disk's entries
// when the disk had none.
void MergeDiskVolumes(RecoverySession& session, int32_t disk, const std::vector<VolumeEntry>& volumes);

}  // namespace kestrova::ui
