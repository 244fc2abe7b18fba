#pragma once
// Extracts one found file for preview: into a temporary file in the working
// folder (documents, media, pictures) or into the caller's memory buffer.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/fat/FatVolume.h"

namespace kestrova::fat {

struct PreviewProgress {
  PreviewProgressCallback callback = nullptr;
  void* user = nullptr;

  Result Report(int32_t percent, Result code) const {
    return callback != nullptr ? callback(user, percent, code) : kSuccess;
  }
};

// tempPath receives the temporary file's path ("" in memory mode);
// inOutBytes holds the buffer's capacity and receives the bytes put into it
// (0 in temporary-file mode). A temporary file is deleted when the result is
// not 0.
Result ExtractRecordForPreview(FatVolume& volume, const FoundItemRecord& record,
                               std::string_view workingFolder, std::string& tempPath, uint8_t* buffer,
                               uint32_t& inOutBytes, const PreviewProgress& progress);

}  // namespace kestrova::fat
