#pragma once
// What one recovery run holds between its windows: the media entries with
// their engines, the entries of the last scan, the records the search step
// collected, the files the user checked, and the chosen output folder. The
// main window owns it; progress windows read it while they run modally.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/FoundItemRecord.h"
#include "ui/workflow/SourceEntry.h"

namespace kestrova::ui {

// Orders checked files by the medium they came from, then by their place in
// that medium's scan logs, so a batch recovery walks each source in turn.
struct CheckedFileKey {
  uint16_t sourceId = 0;
  int32_t engineKind = 0;
  int32_t recordIndex = 0;
  uint64_t entrySector = 0;
  uint64_t dataStartSector = 0;
  auto operator<=>(const CheckedFileKey&) const = default;
  static CheckedFileKey Of(const FoundItemRecord& record);
};

class RecoverySession {
 public:
  // Every medium shown in the list, disks' partitions first, then images.
  std::vector<std::unique_ptr<SourceEntry>> entries;
  // The entries handed to the last scan (owned by `entries`).
  std::vector<SourceEntry*> scanned;
  // The records the search step collected.
  std::vector<FoundItemRecord> results;
  // The checked files, each a copy of its record.
  std::map<CheckedFileKey, FoundItemRecord> checked;
  // Where the last recovery went (no trailing separator).
  std::string outputFolder;
  // Recovered files keep the medium's folders under the output folder
  // instead of going into category folders.
  bool keepFolders = false;

  // The entry whose source id the record carries, or null.
  SourceEntry* EntryOf(const FoundItemRecord& record) const;
  // The engine that produced the record, or null when its entry has none.
  IFileRecoveryParse* EngineOf(const FoundItemRecord& record) const;

  void Check(const FoundItemRecord& record) { checked[CheckedFileKey::Of(record)] = record; }
  void Uncheck(const FoundItemRecord& record) { checked.erase(CheckedFileKey::Of(record)); }
  bool IsChecked(const FoundItemRecord& record) const {
    return checked.count(CheckedFileKey::Of(record)) != 0;
  }
  uint64_t CheckedBytes() const;
};

}  // namespace kestrova::ui
