#pragma once
// An owned file descriptor with the few operations the program needs. Every
// system error is returned as the Windows-numbered code of the same meaning.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ResultCode.h"

namespace kestrova::platform {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }

  // Sources (drives, partitions, images) are only ever opened read-only.
  Result OpenReadOnly(const std::string& path);
  // The program's own files (scan logs, index, settings) are created 0600
  // and never opened through a symbolic link, which someone could have put
  // there to make the program write elsewhere.
  // Opens or creates a file for reading and writing without truncating it.
  Result OpenReadWriteCreate(const std::string& path);
  // Creates a new file (0644); fails with kErrorFileExists when one, or a
  // link, is there.
  Result CreateNew(const std::string& path);
  // Creates or truncates a file for writing.
  Result CreateTruncate(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close();

  Result Seek(int64_t offset);  // from the start
  Result SeekEnd(int64_t& position);
  // One read call (retried on EINTR); got is 0 at the end of the file.
  Result ReadSome(void* buffer, size_t size, size_t& got);
  // One write call (retried on EINTR).
  Result WriteSome(const void* buffer, size_t size, size_t& written);
  Result Pread(void* buffer, size_t size, int64_t offset, size_t& got);
  // Size of a file, or of a block device in bytes.
  Result Size(uint64_t& bytes) const;
  Result Sync();
  Result Truncate(uint64_t size);

 private:
  int fd_ = -1;
};

// Reads exactly `size` bytes at `offset`: kErrorHandleEof when the file ends
// first, or the read's own error.
Result ReadFullAt(FileHandle& file, void* buffer, size_t size, int64_t offset);
// Reads exactly `size` bytes at the current position, as ReadFullAt.
Result ReadFull(FileHandle& file, void* buffer, size_t size);
// Writes all `size` bytes: kErrorWriteFault when a write takes none.
Result WriteAll(FileHandle& file, const void* data, size_t size);

}  // namespace kestrova::platform
