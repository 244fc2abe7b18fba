#pragma once
// Extracting one listed NTFS file for preview, shared by the quick and the
// formatted NTFS engines: into a temporary file for the types the preview
// opens from a file, otherwise into the caller's buffer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/ntfs/NtfsDataSink.h"

namespace kestrova {

// How an engine reaches a record's data.
struct NtfsDataAccess {
  // 0 with the value's bytes in `resident`, kDataNotResident, or an error.
  std::function<Result(const FoundItemRecord& record, uint32_t& size)> readResident;
  const std::vector<uint8_t>& resident;
  // Copies the first `size` bytes of the non-resident data into the sink.
  std::function<Result(const FoundItemRecord& record, uint64_t size, NtfsDataSink& sink)> copyRuns;
};

Result ExtractNtfsPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                          uint32_t& inOutBytes, PreviewProgressCallback callback, void* user,
                          const NtfsDataAccess& data);

}  // namespace kestrova
