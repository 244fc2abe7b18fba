#pragma once
// Helpers shared by the recognizers: a bounds-checked view of the sector's
// bytes and searches that never look past its length.
#include <cstdint>
#include <string_view>

#include "core/ByteReader.h"

namespace kestrova::recognizer {

inline ByteReader View(const uint8_t* data, uint32_t length) {
  return data != nullptr ? ByteReader(data, length) : ByteReader();
}

// True when `pattern` lies wholly inside the first `limit` bytes of the view.
inline bool OccursBefore(const ByteReader& r, uint64_t limit, std::string_view pattern) {
  for (uint64_t off = 0; off + pattern.size() <= limit && r.Has(off, pattern.size()); ++off)
    if (r.Matches(off, pattern)) return true;
  return false;
}

}  // namespace kestrova::recognizer
