#pragma once
// The places a file's data goes while an NTFS engine copies it out: a new
// recovered file (reported to the copy callback), a preview's temporary file,
// or a caller's memory buffer (both reported to the preview callback).
#include <cstdint>
#include <string>

#include "core/Callbacks.h"
#include "engines/ntfs/NtfsDataSink.h"
#include "sources/FileAccess.h"

namespace kestrova {

class NtfsRecoveredFileSink final : public NtfsDataSink {
 public:
  NtfsRecoveredFileSink(FileHandle& file, CopyProgressCallback callback, void* user,
                        const std::string& destination)
      : file_(file), callback_(callback), user_(user), destination_(destination) {}
  Result Take(const uint8_t* data, size_t count) override;
  Result Progress(uint64_t done, uint64_t size) override;

 private:
  FileHandle& file_;
  CopyProgressCallback callback_;
  void* user_;
  const std::string& destination_;
};

class NtfsPreviewFileSink final : public NtfsDataSink {
 public:
  NtfsPreviewFileSink(FileHandle& file, PreviewProgressCallback callback, void* user)
      : file_(file), callback_(callback), user_(user) {}
  Result Take(const uint8_t* data, size_t count) override;
  Result Progress(uint64_t done, uint64_t size) override;

 private:
  FileHandle& file_;
  PreviewProgressCallback callback_;
  void* user_;
};

// Keeps what fits into `capacity` bytes and drops the rest.
class NtfsPreviewBufferSink final : public NtfsDataSink {
 public:
  NtfsPreviewBufferSink(uint8_t* buffer, uint64_t capacity, PreviewProgressCallback callback, void* user)
      : buffer_(buffer), capacity_(capacity), callback_(callback), user_(user) {}
  Result Take(const uint8_t* data, size_t count) override;
  Result Progress(uint64_t done, uint64_t size) override;
  uint64_t copied() const { return copied_; }

 private:
  uint8_t* buffer_;
  uint64_t capacity_;
  PreviewProgressCallback callback_;
  void* user_;
  uint64_t copied_ = 0;
};

// Creates a fresh preview temporary at `path` (its folder made first), after
// deleting the previous one.
Result CreatePreviewTempFile(const std::string& path, FileHandle& file);

}  // namespace kestrova
