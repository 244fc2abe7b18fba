#include "engines/ntfs/NtfsRecord.h"

#include <array>

namespace kestrova {

void ApplyFixups(std::span<uint8_t> record, const FixupLayout& layout) {
  constexpr uint64_t kArrayOffset = 0x32;
  std::array<uint16_t, 16> saved{};
  const ByteReader reader(record);
  const uint64_t stride = layout.stride > 0 ? static_cast<uint64_t>(layout.stride) : 0;
  const size_t count = layout.entryCount > 0 ? static_cast<size_t>(layout.entryCount) : 0;
  const size_t entries = count < saved.size() ? count : saved.size();
  for (size_t i = 0; i < entries; ++i) saved[i] = reader.u16le(kArrayOffset + 2 * i);
  if (stride < 2) return;
  for (size_t i = 0; i < entries; ++i) {
    const uint64_t target = stride * (i + 1) - 2;
    if (!reader.Has(kArrayOffset + 2 * i, 2) || !reader.Has(target, 2)) break;
    PutU16le(record.data() + target, saved[i]);
  }
}

}  // namespace kestrova
