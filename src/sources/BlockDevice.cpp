/*
 * Serves reads from an in-memory byte array at a seek position. A per-call cap, an offset past
 * which reads return nothing, and a set of failing sectors can each shorten or fail a read.
 * readCalls_ counts every call.
 */
#include "sources/BlockDevice.h"

#include <algorithm>
#include <cstring>

namespace kestrova {

Result MemoryBlockDevice::Seek(int64_t byteOffset) {
  if (byteOffset < 0) return kErrorInvalidParameter;
  position_ = static_cast<uint64_t>(byteOffset);
  return kSuccess;
}

Result MemoryBlockDevice::Read(void* buffer, size_t size, size_t& got) {
  ++readCalls_;
  got = 0;
  if (position_ >= bytes_.size() || position_ >= zeroAfter_) return kSuccess;
  uint64_t n = std::min<uint64_t>(size, bytes_.size() - position_);
  if (maxRead_ != 0) n = std::min<uint64_t>(n, maxRead_);
  n = std::min<uint64_t>(n, zeroAfter_ - position_);
  // Stop at the first failing sector inside the range.
  const uint64_t firstSector = position_ / faultSectorSize_;
  const uint64_t lastSector = (position_ + n - 1) / faultSectorSize_;
  const auto bad = failing_.lower_bound(firstSector);
  if (bad != failing_.end() && *bad <= lastSector) {
    if (*bad == firstSector) return kErrorIoDevice;
    // With 512-byte sectors, a read at 100 for 1000 bytes spans sectors 0 to 2; a failing sector 1
    // shortens it to 412 bytes, and the next read then fails.
    n = *bad * faultSectorSize_ - position_;
  }
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  got = static_cast<size_t>(n);
  return kSuccess;
}

}  // namespace kestrova
