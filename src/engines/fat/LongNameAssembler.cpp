/*
 * Builds a long name from parts given last part first. Each new part's 13 UTF-16LE units are
 * placed just before the units already held at the buffer's end. Name then reads them forward and
 * converts them to UTF-8.
 */
#include "engines/fat/LongNameAssembler.h"

#include "core/Text.h"

namespace kestrova::fat {

namespace {

// Byte offsets of the 13 UTF-16 units within a long-name entry.
constexpr uint8_t kUnitOffsets[kUnitsPerPart] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace

bool LongNameAssembler::AddPart(const ByteReader& block, uint64_t offset) {
  // One unit is always kept free: after 19 parts units_ is 247, and a 20th would reach 260, over
  // 259, so it is refused.
  if (units_ + kUnitsPerPart > kLongNameUnits - 1) return false;
  if (!block.Has(offset, 32)) return false;
  units_ += kUnitsPerPart;
  uint8_t* out = buffer_ + 2 * (kLongNameUnits - units_);
  for (uint32_t i = 0; i < kUnitsPerPart; ++i) {
    out[2 * i] = block.u8(offset + kUnitOffsets[i]);
    out[2 * i + 1] = block.u8(offset + kUnitOffsets[i] + 1);
  }
  return true;
}

std::string LongNameAssembler::Name() const {
  const uint8_t* start = buffer_ + 2 * (kLongNameUnits - units_);
  uint32_t n = 0;
  while (n < units_) {
    const uint16_t u = static_cast<uint16_t>(start[2 * n] | start[2 * n + 1] << 8);
    if (u == 0 || u == 0xFFFF) break;
    ++n;
  }
  return Utf16LeToUtf8(start, n);
}

}  // namespace kestrova::fat
