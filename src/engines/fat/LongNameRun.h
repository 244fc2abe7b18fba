#pragma once
// The long-name checksum that ties a run of long-name parts to its 8.3
// entry, used to join runs that a sector boundary split.
#include <cstdint>
#include <optional>
#include <span>

namespace kestrova::fat {

// The checksum over the 11 short-name bytes at `name11` that every
// long-name part of that entry carries at byte 13.
uint8_t ShortNameChecksum(const uint8_t* name11);

// The checksum of the run that `data` would continue when it follows a
// sector ending in long-name parts: its first entry's checksum when that is
// a long-name part, the checksum of its 8.3 name when it is a live short
// entry; nothing otherwise (free slot, deleted entry, fewer than 32 bytes).
std::optional<uint8_t> RunContinuationKey(std::span<const uint8_t> data);

}  // namespace kestrova::fat
