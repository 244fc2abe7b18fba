#pragma once
// A window of at most 16 MiB over the first FAT. Lookups outside the window
// move it to the entry's sector; entries that lie outside the FAT are not
// read at all, so a damaged cluster number never reads beyond the table.
#include <cstdint>
#include <memory>

#include "core/ResultCode.h"
#include "engines/fat/FatGeometry.h"

namespace kestrova {
class SectorSource;
}

namespace kestrova::fat {

inline constexpr uint32_t kFatCacheBytes = 16 * 1024 * 1024;

// Entry values at or above these end a chain.
inline constexpr uint32_t kFat32EndOfChain = 0x0FFFFFF8;
inline constexpr uint32_t kFat16EndOfChain = 0xFFF8;
inline constexpr uint32_t kFat12EndOfChain = 0x0FF8;

class FatCache {
 public:
  FatCache() = default;
  // Sizes the window and fills it from the start of the FAT; a short read is
  // not an error (the window then holds what arrived).
  void Load(SectorSource* source, const FatGeometry& geometry);
  void Reset();

  // The value of entry n (FAT32: with its top four bits cleared). kErrorInvalidParameter for an
  // entry outside the FAT, kErrorReadFault when nothing could be read there.
  Result Entry(uint32_t n, uint32_t& value);

  // The cluster after n. A free entry (as left by a deletion) continues with
  // n + 1 when that cluster is free too, else the chain ends (0). A failed
  // FAT read is returned; `next` is then 0.
  Result NextCluster(uint32_t n, uint32_t& next);

  // True when `value` is an end-of-chain mark for this FAT's width.
  bool IsEndOfChain(uint32_t value) const;

 private:
  Result LoadWindow(uint64_t firstSector);

  SectorSource* source_ = nullptr;
  FatGeometry geometry_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t capacity_ = 0;      // bytes of the buffer
  uint64_t windowSector_ = 0;  // FAT sector at which the window starts
  uint32_t windowBytes_ = 0;   // bytes of the window that were read
  uint64_t fatBytes_ = 0;
};

}  // namespace kestrova::fat
