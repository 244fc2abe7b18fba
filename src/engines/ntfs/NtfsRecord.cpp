/*
 * Restores the sector-tail bytes that the update sequence protection replaced at the end of each
 * block of a record.
 */
#include "engines/ntfs/NtfsRecord.h"

#include <array>

namespace kestrova {

void ApplyFixups(std::span<uint8_t> record, const FixupLayout& layout) {
  std::array<uint16_t, 16> saved{};
  const NtfsRecordHeaderView header(record);
  const ByteReader reader(record);
  const uint64_t stride = layout.stride > 0 ? static_cast<uint64_t>(layout.stride) : 0;
  const size_t count = layout.entryCount > 0 ? static_cast<size_t>(layout.entryCount) : 0;
  const size_t entries = count < saved.size() ? count : saved.size();
  // All saved values, at most 16, are read before any write. With a stride of 512, entry 0 goes to
  // bytes 510–511 and entry 1 to 1022–1023.
  for (size_t i = 0; i < entries; ++i) saved[i] = header.UpdateSequenceEntry(i);
  // A stride below 2 would put the target before the block.
  if (stride < 2) return;
  for (size_t i = 0; i < entries; ++i) {
    const uint64_t target = stride * (i + 1) - 2;
    if (!header.HasUpdateSequenceEntry(i) || !reader.Has(target, 2)) break;
    PutU16le(record.data() + target, saved[i]);
  }
}

}  // namespace kestrova
