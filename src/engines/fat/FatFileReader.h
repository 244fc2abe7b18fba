#pragma once
// Reads a found file's content cluster by cluster along its FAT chain; where
// a deletion cleared the chain, consecutive free clusters are taken. Used by
// the copy of a recovered file and by the preview extraction.
#include <cstdint>
#include <memory>

#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/fat/FatVolume.h"

namespace kestrova::fat {

// Above this a record's cluster size is not believed.
inline constexpr int64_t kMaxRecordClusterBytes = 104857600;

class FatFileReader {
 public:
  FatFileReader(FatVolume& volume, const FoundItemRecord& record);

  // kErrorWriteFault for an unbelievable cluster size; allocates one cluster of buffer.
  Result Open();
  // The next piece of content (at most one cluster, never past the size).
  // `length` 0 with result 0: the whole file has been read. When the chain
  // ends (or would repeat the volume) before the size is reached the result
  // is kErrorHandleEof: the bytes delivered so far are all there is.
  Result Next(const uint8_t*& data, uint32_t& length);

  uint64_t Size() const { return size_; }
  uint64_t Delivered() const { return delivered_; }

 private:
  FatVolume& volume_;
  uint64_t size_;
  uint32_t cluster_;
  int32_t recordClusterBytes_;
  uint64_t delivered_ = 0;
  uint64_t clustersRead_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace kestrova::fat
