#pragma once
// What a sector source reads from: a device or image file, or, in tests and
// fuzzing, memory that can be made to fail. One Read is one system call's
// worth (at most 64 KiB), so the indirection costs nothing per byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "platform/FileHandle.h"

namespace kestrova {

class IBlockDevice {
 public:
  virtual ~IBlockDevice() = default;
  virtual Result Seek(int64_t byteOffset) = 0;
  // Reads up to `size` bytes at the current position; got == 0 means nothing came.
  virtual Result Read(void* buffer, size_t size, size_t& got) = 0;
};

// A read-only file or block device.
class FileBlockDevice final : public IBlockDevice {
 public:
  explicit FileBlockDevice(platform::FileHandle file) : file_(std::move(file)) {}
  Result Seek(int64_t byteOffset) override { return file_.Seek(byteOffset); }
  Result Read(void* buffer, size_t size, size_t& got) override { return file_.ReadSome(buffer, size, got); }
  const platform::FileHandle& file() const { return file_; }

 private:
  platform::FileHandle file_;
};

// Bytes in memory, with faults on demand: reads that touch a failing sector
// stop before it (or fail with EIO when it is the first sector asked for),
// reads can be cut to a maximum length, and a read can return nothing.
class MemoryBlockDevice final : public IBlockDevice {
 public:
  explicit MemoryBlockDevice(std::vector<uint8_t> bytes, uint32_t faultSectorSize = 512)
      : bytes_(std::move(bytes)), faultSectorSize_(faultSectorSize) {}

  void FailSector(uint64_t sector) { failing_.insert(sector); }
  void SetMaxReadBytes(size_t n) { maxRead_ = n; }                      // 0 = no limit
  void SetZeroReadAfterBytes(uint64_t offset) { zeroAfter_ = offset; }  // reads at or past it get 0 bytes

  Result Seek(int64_t byteOffset) override;
  Result Read(void* buffer, size_t size, size_t& got) override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t readCalls() const { return readCalls_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t faultSectorSize_;
  std::set<uint64_t> failing_;
  size_t maxRead_ = 0;
  uint64_t zeroAfter_ = UINT64_MAX;
  uint64_t position_ = 0;
  uint64_t readCalls_ = 0;
};

}  // namespace kestrova
