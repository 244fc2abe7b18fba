/*
 * Computes the short-name checksum that ties long-name entries to their short entry, and the key
 * under which waiting sectors are indexed.
 */
#include "engines/fat/LongNameRun.h"

#include "engines/fatformat/FatDirEntry.h"

namespace kestrova::fat {

uint8_t ShortNameChecksum(const uint8_t* name11) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
  return sum;
}

std::optional<uint8_t> RunContinuationKey(std::span<const uint8_t> data) {
  if (data.size() < kDirEntrySize) return std::nullopt;
  // A long-name entry gives its stored checksum byte. A used short entry gives the checksum of its
  // 11 name bytes. A free or deleted first entry gives no key.
  if (data[11] == kAttrLongName) return data[13];
  if (data[0] == 0 || data[0] == kDeletedMark) return std::nullopt;
  return ShortNameChecksum(data.data());
}

}  // namespace kestrova::fat
