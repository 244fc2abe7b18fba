#pragma once
// What the preparation worker hands to a preview: the record, where its data
// went (a temporary file or memory) and what kind of file it is.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"

namespace kestrova::ui {

struct PreviewState {
  FoundItemRecord record = EmptyRecord();
  std::string tempPath;       // the file the engine wrote; empty when the data is in memory
  std::vector<uint8_t> data;  // the data handed back in memory
  std::string extension;      // lower-case, without the dot
  bool media = false;         // audio or video
  bool audio = false;
  bool document = false;
  bool pdf = false;
  // What the extraction returned: a failed read leaves nothing worth showing.
  Result result = kSuccess;
};

// At most one preview file exists at a time: each new preview deletes the
// one recorded before it.
void DeleteLastPreviewFile();
void RememberPreviewFile(const std::string& path);

}  // namespace kestrova::ui
