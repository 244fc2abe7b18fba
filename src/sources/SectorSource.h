#pragma once
// An open drive, partition or image file read by whole sectors. A source
// never writes; runs that end beyond the medium are refused before any I/O.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ResultCode.h"
#include "sources/BlockDevice.h"

namespace kestrova {

// Every read loop moves at most this much per system call.
inline constexpr size_t kTransferUnit = 0x10000;

class SectorSource {
 public:
  SectorSource() = default;
  ~SectorSource() { Close(); }
  SectorSource(const SectorSource&) = delete;
  SectorSource& operator=(const SectorSource&) = delete;
  SectorSource(SectorSource&&) noexcept = default;
  SectorSource& operator=(SectorSource&&) noexcept = default;

  // Physical drive n (the n-th whole-disk block device); total sectors in the
  // drive's own sector size.
  Result OpenDisk(int disk);
  // An image file; total sectors = size / 512 (a partial sector is not addressable).
  Result OpenImage(const std::string& path);
  // Any device (tests, fuzzing, in-memory media) with a given sector count.
  void OpenDevice(std::unique_ptr<IBlockDevice> device, int64_t totalSectors);

  // Reads `count` sectors of `sectorSize` bytes from `first` into `buffer`.
  // kErrorInvalidParameter when the run ends beyond the medium (nothing read, sectorsRead not
  // written); kErrorReadFault with the whole sectors that arrived when a read fails or
  // returns nothing.
  Result ReadSectors(void* buffer, int64_t first, int32_t count, int32_t sectorSize, int32_t* sectorsRead);

  void Close();
  bool IsOpen() const { return device_ != nullptr; }
  int64_t TotalSectors() const { return totalSectors_; }
  IBlockDevice* device() { return device_.get(); }

 private:
  std::unique_ptr<IBlockDevice> device_;
  int64_t totalSectors_ = 0;
};

// Reads exactly `count` bytes from the device's position in pieces of at
// most 64 KiB: 0, or kErrorReadFault with the bytes that did arrive.
Result ReadLoop(IBlockDevice& device, void* buffer, uint64_t count, uint64_t& done);

// The byte-level helpers over an open file's current position.
Result ReadBytes(platform::FileHandle& file, void* buffer, uint32_t count, uint32_t* bytesRead);
Result ReadBlocks(platform::FileHandle& file, void* buffer, uint32_t blockCount, uint32_t blockSize,
                  uint32_t* blocksRead);
Result WriteBlocks(platform::FileHandle& file, const void* buffer, uint32_t blockCount, uint32_t blockSize,
                   uint32_t* blocksWritten);

}  // namespace kestrova
