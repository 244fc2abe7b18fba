/*
 * Sinks that receive a copied file's data chunk by chunk. The two file sinks write every byte with
 * WriteAll and report percentages to their callbacks. The buffer sink copies only what fits into
 * the caller's memory, drops the rest and reports from what it kept. CreatePreviewTempFile
 * prepares the temporary file that the preview file sink writes to.
 */
#include "engines/ntfs/NtfsCopySinks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engines/RecoveredFile.h"

namespace kestrova {

namespace {
// done is clamped to size; for example, 750 of 1000 gives 75, 1200 of 1000 gives 100, and size 0
// gives 100.
int32_t Percent(uint64_t done, uint64_t size) {
  return size == 0 ? 100 : static_cast<int32_t>(std::min<uint64_t>(done, size) * 100 / size);
}
}  // namespace

Result NtfsRecoveredFileSink::Take(const uint8_t* data, size_t count) { return WriteAll(file_, data, count); }

Result NtfsRecoveredFileSink::Progress(uint64_t done, uint64_t size) {
  if (callback_ == nullptr) return kSuccess;
  // The copy callback gets the percentage, a fixed 100, success and the destination path.
  return callback_(user_, Percent(done, size), 100, kSuccess, destination_.c_str());
}

Result NtfsPreviewFileSink::Take(const uint8_t* data, size_t count) { return WriteAll(file_, data, count); }

Result NtfsPreviewFileSink::Progress(uint64_t done, uint64_t size) {
  return callback_ != nullptr ? callback_(user_, Percent(done, size), kSuccess) : kSuccess;
}

Result NtfsPreviewBufferSink::Take(const uint8_t* data, size_t count) {
  // Only the space left is used; capacity 100, copied 90 and count 64 copy 10 bytes.
  const uint64_t n = std::min<uint64_t>(count, capacity_ - copied_);
  if (n > 0) std::memcpy(buffer_ + copied_, data, static_cast<size_t>(n));
  // copied_ never passes capacity_, and dropped bytes still return success.
  copied_ += n;
  return kSuccess;
}

// Reports from copied_, not from done, so once the buffer is full the percentage stays at capacity
// over size.
Result NtfsPreviewBufferSink::Progress(uint64_t, uint64_t size) {
  return callback_ != nullptr ? callback_(user_, Percent(copied_, size), kSuccess) : kSuccess;
}

Result CreatePreviewTempFile(const std::string& path, FileHandle& file) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (const Result r = EnsureFolder(folder); r != kSuccess) return r;
  std::error_code ec;
  // A missing old file is not an error; ec absorbs it.
  std::filesystem::remove(path, ec);
  return file.CreateNew(path);
}

}  // namespace kestrova
