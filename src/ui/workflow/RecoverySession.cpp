/*
 * Finds the entry and engine a found record came from by matching its driveLetter against each
 * entry's source id, and totals the sizes of the checked files.
 */
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

CheckedFileKey CheckedFileKey::Of(const FoundItemRecord& record) {
  return {record.driveLetter, record.engineKind, record.recordIndex, record.entrySector,
          record.dataStartSector};
}

SourceEntry* RecoverySession::EntryOf(const FoundItemRecord& record) const {
  // Linear search: the first entry with a matching id wins.
  for (const auto& entry : entries) {
    if (entry->sourceId == record.driveLetter) return entry.get();
  }
  return nullptr;
}

IFileRecoveryParse* RecoverySession::EngineOf(const FoundItemRecord& record) const {
  SourceEntry* entry = EntryOf(record);
  return entry != nullptr ? entry->engine.get() : nullptr;
}

uint64_t RecoverySession::CheckedBytes() const {
  uint64_t total = 0;
  for (const auto& [key, record] : checked) total += record.fileSize;
  return total;
}

}  // namespace kestrova::ui
