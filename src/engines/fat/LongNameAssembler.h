#pragma once
// Collects the long-name parts that precede a short entry. Parts are stored
// on disk last part first, so each new part goes in front of the ones
// already held; the buffer fills from its end. The checksum is not compared:
// a deleted entry's parts are still worth their name.
#include <cstdint>
#include <string>

#include "core/ByteReader.h"

namespace kestrova::fat {

inline constexpr uint32_t kLongNameUnits = 260;
inline constexpr uint32_t kUnitsPerPart = 13;
// The buffer keeps one unit for a terminator: at most 19 parts fit.
inline constexpr uint32_t kMaxLongNameParts = (kLongNameUnits - 1) / kUnitsPerPart;

class LongNameAssembler {
 public:
  // Puts the 13 units of the part at `offset` in front of the pending name.
  // False when no room is left for them (the folder is then not trusted further).
  bool AddPart(const ByteReader& block, uint64_t offset);
  bool HasName() const { return units_ != 0; }
  // The pending name as UTF-8, up to its first NUL (or 0xFFFF padding).
  std::string Name() const;
  void Clear() { units_ = 0; }

 private:
  uint8_t buffer_[kLongNameUnits * 2] = {};
  uint32_t units_ = 0;  // held at the end of buffer_
};

}  // namespace kestrova::fat
