#pragma once
// One medium the user can scan: a partition (or a whole disk, or a free
// region) from the media list, or an image file added to it. The entry owns
// the engine of its last scan until it is scanned again or the window ends.
#include <cstdint>
#include <memory>
#include <string>

#include "engines/IFileRecoveryParse.h"
#include "sources/VolumeEntry.h"

namespace kestrova::ui {

struct SourceEntry {
  enum class Kind { kPartition, kImage };

  Kind kind = Kind::kPartition;
  VolumeEntry volume;      // partition entries
  std::string imagePath;   // image entries
  int64_t imageBytes = 0;  // image entries: the file's length
  // Stored by the engine in every record's driveLetter, so a record finds the
  // entry (and engine) it came from. Partitions use their list number;
  // images numbers from kFirstImageId on, so the two never meet.
  uint16_t sourceId = 0;
  std::unique_ptr<IFileRecoveryParse> engine;
  // The last scan was a quick one: its numbered scan folder is dropped when
  // the entry is scanned again.
  bool lastScanQuick = false;
  std::string quickScanFolder;

  static constexpr uint16_t kFirstImageId = 0x4000;

  bool IsImage() const { return kind == Kind::kImage; }
};

}  // namespace kestrova::ui
