// Extracting one listed file for preview: into a temporary file for the
// types the preview opens from a file, otherwise into the caller's buffer.
#include "engines/ntfs/NtfsPreviewExtract.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/WorkingFolder.h"
#include "engines/PreviewTempFile.h"
#include "engines/RecoveredFile.h"
#include "engines/ntfs/NtfsCopySinks.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

Result ExtractNtfsPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                          uint32_t& inOutBytes, PreviewProgressCallback callback, void* user,
                          const NtfsDataAccess& data) {
  // The capacity is kept because inOutBytes is then reused for the bytes delivered. It stays 0
  // unless bytes reach the buffer.
  const uint32_t capacity = inOutBytes;
  inOutBytes = 0;
  auto report = [&](Result code) {
    if (callback != nullptr) callback(user, 100, code);
  };
  if (record == nullptr || record->isFolder != 0) {
    report(kErrorInvalidParameter);
    return kErrorInvalidParameter;
  }
  // An empty path means this type is previewed from memory, and then a buffer is required.
  tempPath = PreviewTempPathFor(WorkingFolder(), record->Name());
  FileHandle file;
  if (!tempPath.empty()) {
    if (const Result r = CreatePreviewTempFile(tempPath, file); r != kSuccess) {
      // An empty tempPath on return tells the caller that no temporary file holds the preview.
      tempPath.clear();
      report(r);
      return r;
    }
  } else if (buffer == nullptr) {
    report(kErrorInvalidParameter);
    return kErrorInvalidParameter;
  }

  Result result = kSuccess;
  const uint64_t fileSize = record->fileSize;  // a copy: the record is packed
  uint32_t residentBytes = 0;
  const Result resident = data.readResident(*record, residentBytes);
  if (resident == kSuccess) {
    // Resident bytes are cut to the listed size, and for a buffer to its capacity as well. For
    // example, a 700-byte value listed as 500 into a 300-byte buffer yields 300.
    uint64_t count = std::min<uint64_t>(fileSize, residentBytes);
    if (file.IsOpen()) {
      result = WriteAll(file, data.resident.data(), static_cast<size_t>(count));
    } else {
      count = std::min<uint64_t>(count, capacity);
      if (count > 0) std::memcpy(buffer, data.resident.data(), static_cast<size_t>(count));
      inOutBytes = static_cast<uint32_t>(count);
    }
    if (callback != nullptr) callback(user, 100, result);
  } else if (resident != kDataNotResident) {
    result = resident;
  } else if (file.IsOpen()) {
    NtfsPreviewFileSink sink(file, callback, user);
    result = data.copyRuns(*record, fileSize, sink);
  } else {
    // The buffer sink gets at most the capacity. inOutBytes reports what it actually copied, even
    // when the copy ended early.
    const uint64_t size = std::min<uint64_t>(fileSize, capacity);
    NtfsPreviewBufferSink sink(buffer, size, callback, user);
    result = data.copyRuns(*record, size, sink);
    inOutBytes = static_cast<uint32_t>(sink.copied());
  }
  // Only positive result codes are reported to the callback here.
  if (result > 0) report(result);
  if (file.IsOpen()) {
    file.Close();
    // On any failure the partly written temporary file is removed and its path cleared.
    if (result != kSuccess) {
      std::error_code ec;
      std::filesystem::remove(tempPath, ec);
      tempPath.clear();
    }
  }
  return result;
}

}  // namespace kestrova
