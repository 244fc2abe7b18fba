#include "engines/fatformat/IsFatDirectorySector.h"

#include <cstring>

#include "core/ByteReader.h"
#include "engines/fatformat/FatDirEntry.h"
#include "engines/fatformat/FatTime.h"

namespace kestrova::fat {

namespace {

// A long name is at most 20 parts; a run is followed this far at most.
constexpr uint64_t kMaxRunEntries = 18;
constexpr uint64_t kLongNameChecksumByte = 13;

uint8_t ShortNameChecksum(const ByteReader& r, uint64_t entry) {
  uint8_t sum = 0;
  for (uint64_t i = 0; i < 11; ++i)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + r.u8(entry + i));
  return sum;
}

bool RestIsZero(const ByteReader& r, uint64_t from) {
  for (uint64_t i = from; i < r.size(); ++i)
    if (r.u8(i) != 0) return false;
  return true;
}

// Reused slots often repeat one 16-byte pattern; real entries do not.
bool RepeatsHalf(const ByteReader& r, uint64_t entry) {
  return std::memcmp(r.data() + entry + 1, r.data() + entry + 17, 14) == 0;
}

// The parts after a long-name part carry its checksum, and the entry that
// closes the run is deleted or is the 8.3 entry they name.
bool LongNameRunHolds(const ByteReader& r, uint64_t entry) {
  const uint8_t checksum = r.u8(entry + kLongNameChecksumByte);
  for (uint64_t k = 1; k <= kMaxRunEntries; ++k) {
    const uint64_t next = entry + k * kDirEntrySize;
    if (!r.Has(next, kDirEntrySize)) return true;  // the run goes on in the next sector
    if (!IsPlausibleDirEntry(r, next)) return false;
    const DirEntryView e{r, next};
    if (e.IsLongNamePart()) {
      if (r.u8(next + kLongNameChecksumByte) != checksum) return false;
      continue;
    }
    return e.IsDeleted() || ShortNameChecksum(r, next) == checksum;
  }
  return true;
}

// Blanks inside a name part may only pad it to its end.
bool BlanksOnlyAtEnd(const ByteReader& r, uint64_t from, uint64_t length) {
  bool blank = false;
  for (uint64_t i = 0; i < length; ++i) {
    const bool isBlank = r.u8(from + i) == ' ';
    if (blank && !isBlank) return false;
    blank = isBlank;
  }
  return true;
}

// Double-byte characters come in pairs of high bytes.
bool HighBytesPaired(const ByteReader& r, uint64_t entry) {
  uint64_t i = r.u8(entry) == kDeletedMark ? 1 : 0;
  while (i < 10) {
    if (r.u8(entry + i) < 0x80) {
      ++i;
      continue;
    }
    if (r.u8(entry + i + 1) < 0x80) return false;
    i += 2;
  }
  return true;
}

bool ShortEntryHolds(const ByteReader& r, uint64_t entry) {
  const DirEntryView e{r, entry};
  if (e.Attr() == kAttrVolumeLabel) return true;
  if (DecodeEntryTimes(r, entry).creation == 0) return false;
  for (uint64_t i = 0; i < 11; ++i) {
    const uint8_t c = r.u8(entry + i);
    if (c < 0x20 || c == '.') return false;
  }
  return BlanksOnlyAtEnd(r, entry, 8) && BlanksOnlyAtEnd(r, entry + 8, 3) && HighBytesPaired(r, entry);
}

}  // namespace

bool IsFatDirectorySector(const uint8_t* data, uint32_t length) {
  if (length < kDirEntrySize) return true;
  if (data == nullptr) return false;
  const ByteReader r(data, length);
  for (uint64_t entry = 0; r.Has(entry, kDirEntrySize); entry += kDirEntrySize) {
    if (r.u8(entry) == 0) return entry != 0 && RestIsZero(r, entry);
    if (!IsPlausibleDirEntry(r, entry) || RepeatsHalf(r, entry)) return false;
    const bool holds =
        DirEntryView{r, entry}.IsLongNamePart() ? LongNameRunHolds(r, entry) : ShortEntryHolds(r, entry);
    if (!holds) return false;
  }
  return true;
}

}  // namespace kestrova::fat
