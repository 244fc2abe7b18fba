#pragma once
// The walk that most end rules use to measure a file: it reads the sectors
// after the identified one in 64 KiB chunks into the carve context's work
// buffer and stops at the first sector that starts another file or holds
// file-system metadata, at a footer of the format, or at the type's cap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engines/filetype/FileTypeCode.h"

namespace kestrova {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;
inline constexpr uint64_t kGiB = uint64_t{1} << 30;

// Bytes of the data before a chunk that stay visible to the footer step, so
// that a footer split between two reads is still found. The longest footer
// any rule looks for is 26 bytes.
inline constexpr size_t kFooterCarryBytes = 32;

// What a footer step sees of one chunk. Offsets are counted from the start
// of the file (the identified sector).
struct WalkChunk {
  const uint8_t* data = nullptr;  // the bytes read for this chunk
  size_t size = 0;
  uint64_t bytesBefore = 0;  // file offset of data[0]
  // Bytes just before data[0]: the end of the previous chunk, or of the
  // identified sector for the first chunk; a footer that starts there and
  // ends in the data was split between two reads.
  const uint8_t* before = nullptr;
  size_t beforeSize = 0;
  // The whole identified sector is `before`, and footers inside it count
  // too (for the first chunk of rules whose footer can lie in it).
  bool searchBefore = false;
  uint32_t sectorSize = 512;
  // The size the walk reaches with this chunk: up to the boundary found in
  // it, else to its end.
  uint64_t walkedEnd = 0;

  // True when [offset, offset + length) lies in `before` or the data.
  bool Has(uint64_t offset, uint64_t length) const;
  uint8_t At(uint64_t offset) const;
  uint32_t U32be(uint64_t offset) const;
  // True when a match ending just before `end` ends its sector, or only
  // zeros follow it up to the end of its sector.
  bool TailClean(uint64_t end) const;

  // Calls visit(offset) for each occurrence of `pattern`, in file order,
  // whose first `span` bytes (at least the pattern) are all available and
  // were not all available to the previous chunk; visit returns true to
  // stop. Returns true when a visit stopped the search.
  template <class Visit>
  bool ForEach(std::string_view pattern, size_t span, Visit&& visit) const;
  template <class Visit>
  bool ForEach(std::string_view pattern, Visit&& visit) const {
    return ForEach(pattern, pattern.size(), visit);
  }

  // The first occurrence (tail-clean ones only when asked), or kNotFound.
  uint64_t FindFirst(std::string_view pattern, bool tailClean = false) const;
  // The last occurrence that starts before `limit`, or kNotFound.
  uint64_t FindLast(std::string_view pattern, uint64_t limit = UINT64_MAX) const;
  // The last occurrence inside the walked part of the chunk, or else the
  // last one behind the boundary: a file's own footer lies before the next
  // file's start, unless that start was a false one inside the file.
  uint64_t FindLastPreferWalked(std::string_view pattern) const;

 private:
  template <class Visit>
  bool ForEachIn(const uint8_t* bytes, size_t length, uint64_t firstOffset, std::string_view pattern,
                 size_t span, Visit& visit) const;
  template <class Visit>
  bool ForEachStraddling(std::string_view pattern, size_t span, Visit& visit) const;
};

inline constexpr uint64_t kNotFound = UINT64_MAX;

// Looks at one chunk; returns true when the file ends in it, with `size` set
// to the file's size. `state` is the rule's own.
using FooterStep = bool (*)(void* state, const WalkChunk& chunk, uint64_t& size);

struct WalkRules {
  uint64_t capBytes = 0;
  // Starts of this type do not end the walk (MPEG streams are full of them).
  FileTypeCode ignoredCode = kTypeNone;
  FooterStep footer = nullptr;
  void* footerState = nullptr;
  // The footer step also sees the identified sector with the first chunk.
  bool footerSeesFirstSector = false;
  // Set by the footer step when nothing it could still find would change
  // the size, so reading on is wasted work.
  bool* settled = nullptr;
};

// Walks from the sector after the identified one (whose `length` bytes are
// `first`) and returns the size in bytes, counted from the start of the
// identified sector. A failed read or a non-zero progress answer (kept as
// the context's cancel code) ends the walk with the size measured so far.
uint64_t BoundaryWalk(const uint8_t* first, uint32_t firstLength, const WalkRules& rules);

// The identified sector seen as a chunk of its own (offset 0, nothing before).
WalkChunk IdentifiedSectorChunk(const uint8_t* data, uint32_t length);

// ---- template definitions

template <class Visit>
bool WalkChunk::ForEachIn(const uint8_t* bytes, size_t length, uint64_t firstOffset, std::string_view pattern,
                          size_t span, Visit& visit) const {
  size_t from = 0;
  while (from + span <= length) {
    const void* hit = ::memmem(bytes + from, length - from, pattern.data(), pattern.size());
    if (hit == nullptr) return false;
    const auto at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
    if (at + span > length) return false;
    if (visit(firstOffset + at)) return true;
    from = at + 1;
  }
  return false;
}

template <class Visit>
bool WalkChunk::ForEachStraddling(std::string_view pattern, size_t span, Visit& visit) const {
  if (span <= 1 || beforeSize == 0 || size == 0 || span > kFooterCarryBytes) return false;
  uint8_t joined[2 * kFooterCarryBytes];
  const size_t fromBefore = beforeSize < span - 1 ? beforeSize : span - 1;
  const size_t fromData = size < span - 1 ? size : span - 1;
  for (size_t i = 0; i < fromBefore; ++i) joined[i] = before[beforeSize - fromBefore + i];
  for (size_t i = 0; i < fromData; ++i) joined[fromBefore + i] = data[i];
  const size_t joinedSize = fromBefore + fromData;
  for (size_t p = 0; p < fromBefore && p + span <= joinedSize; ++p) {
    bool same = true;
    for (size_t i = 0; i < pattern.size() && same; ++i)
      same = joined[p + i] == static_cast<uint8_t>(pattern[i]);
    if (same && visit(bytesBefore - fromBefore + p)) return true;
  }
  return false;
}

template <class Visit>
bool WalkChunk::ForEach(std::string_view pattern, size_t span, Visit&& visit) const {
  if (pattern.empty() || span < pattern.size()) return false;
  if (searchBefore && ForEachIn(before, beforeSize, bytesBefore - beforeSize, pattern, span, visit))
    return true;
  if (ForEachStraddling(pattern, span, visit)) return true;
  return ForEachIn(data, size, bytesBefore, pattern, span, visit);
}

}  // namespace kestrova
