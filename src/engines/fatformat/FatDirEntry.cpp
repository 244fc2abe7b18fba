/*
 * Decides whether a 32-byte directory record is a real entry and renders its 8.3 name.
 * IsPlausibleDirEntry first accepts a matching "."/".." pair through IsDotPair. Otherwise it
 * applies attribute, size, cluster, time and name-byte rules to the single entry through
 * DirEntryView. ShortName builds the name with AppendNamePart, which trims, lower-cases and
 * converts each byte to UTF-8 through AppendCp437.
 */
#include "engines/fatformat/FatDirEntry.h"

#include "core/Text.h"
#include "engines/fatformat/FatTime.h"

namespace kestrova::fat {

namespace {

// Both entries are decoded to FILETIMEs, so they match only when creation, access date and write
// time are all equal.
bool TimesEqual(const ByteReader& block, uint64_t a, uint64_t b) {
  const EntryTimes ta = DecodeEntryTimes(block, a);
  const EntryTimes tb = DecodeEntryTimes(block, b);
  return ta.creation == tb.creation && ta.access == tb.access && ta.write == tb.write;
}

bool InPlausibleSpan(uint64_t t) { return t >= PlausibleTimeLow() && t <= PlausibleTimeHigh(); }

// Control bytes and lower-case ASCII are rejected along with the listed punctuation. Blanks and
// bytes of 0x80 and above pass.
bool IsForbiddenNameByte(uint8_t c) {
  if (c < 0x20 || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '"':
    case '\\':
    case '*':
    case '.':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '|': return true;
    default: return false;
  }
}

// Checks all 11 bytes (8 base, 3 extension). A deleted entry's first byte holds the deletion mark,
// so that byte is skipped.
bool NameBytesPlausible(const DirEntryView& e) {
  const uint64_t first = e.IsDeleted() ? 1 : 0;
  for (uint64_t i = first; i < 11; ++i) {
    if (IsForbiddenNameByte(e.block.u8(e.offset + i))) return false;
  }
  return true;
}

// Code page 437 from 0x80 to 0xFF.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Trailing blanks are dropped first, so "README  " yields "readme". A deleted "\xE5EADME  " yields
// "!eadme".
void AppendNamePart(std::string& out, const ByteReader& block, uint64_t from, uint64_t length, bool deleted) {
  uint64_t end = length;
  while (end > 0 && block.u8(from + end - 1) == ' ') --end;
  for (uint64_t i = 0; i < end; ++i) {
    uint8_t c = block.u8(from + i);
    if (deleted && i == 0) c = '!';
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    AppendCp437(out, c);
  }
}

}  // namespace

// A byte of 0x80 or above indexes the table at byte - 0x80, so 0x81 reads entry 1. The code point
// from the table is appended as UTF-8.
void AppendCp437(std::string& out, uint8_t byte) {
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else {
    AppendUtf8(out, kCp437High[byte - 0x80]);
  }
}

// Both entries must fit in the block. Each one needs exactly the folder attribute and a zero size
// field, and "." checks one name byte while ".." checks two.
bool IsDotPair(const ByteReader& block, uint64_t offset) {
  if (!block.Has(offset, 2 * kDirEntrySize)) return false;
  const uint64_t dotdot = offset + kDirEntrySize;
  return block.u8(offset) == '.' && block.u8(offset + 11) == kAttrFolder && block.u32le(offset + 28) == 0 &&
         block.Matches(dotdot, "..") && block.u8(dotdot + 11) == kAttrFolder &&
         block.u32le(dotdot + 28) == 0 && TimesEqual(block, offset, dotdot);
}

bool IsPlausibleDirEntry(const ByteReader& block, uint64_t offset) {
  if (!block.Has(offset, kDirEntrySize)) return false;
  if (IsDotPair(block, offset)) return true;
  const DirEntryView e{block, offset};
  const uint8_t attr = e.Attr();
  const uint32_t size = e.Size();
  const bool noCluster = e.ClusterHigh() == 0 && e.ClusterLow() == 0;
  // A non-folder of size zero must not point at a cluster.
  if (!e.IsFolder() && size == 0 && !noCluster) return false;
  if (attr == kAttrVolumeLabel) {
    if (size != 0 || !noCluster) return false;
  } else if (attr != kAttrLongName && (attr & kAttrVolumeLabel) != 0) {
    return false;
  }
  if (e.IsFolder() && (attr & kAttrReadOnly) != 0) return false;
  if (attr >= 0x40) return false;
  // Bit 0x40 flags the last part of a long name. With that bit cleared, the sequence number must
  // be at most 18, so 0x43 passes as 3 and 0x53 fails as 19.
  if (attr == kAttrLongName && !e.IsDeleted() && (e.FirstByte() & ~0x40) > 18) return false;
  // The time span is checked only for live plain entries. Folders, deleted entries, labels and
  // long-name parts skip this test.
  if (attr != kAttrLongName && attr != kAttrVolumeLabel && !e.IsDeleted() && !e.IsFolder()) {
    const EntryTimes t = DecodeEntryTimes(block, offset);
    if (!InPlausibleSpan(t.creation) || !InPlausibleSpan(t.access) || !InPlausibleSpan(t.write)) return false;
  }
  if (attr != kAttrLongName && attr != kAttrVolumeLabel && !NameBytesPlausible(e)) return false;
  if (e.IsFolder() && !e.IsDeleted() && size != 0) return false;
  if (attr == kAttrLongName && e.ClusterLow() != 0) return false;
  // A plain entry needs the folder or archive bit, so a file with its archive bit clear is
  // rejected.
  return attr == kAttrVolumeLabel || attr == kAttrLongName || (attr & (kAttrFolder | kAttrArchive)) != 0;
}

std::string ShortName(const ByteReader& block, uint64_t offset) {
  std::string out;
  const bool deleted = block.u8(offset) == kDeletedMark;
  AppendNamePart(out, block, offset, 8, deleted);
  // The extension is added only when its first byte is not blank. "FOO     TXT" gives "foo.txt",
  // and "FOO        " gives "foo".
  if (block.u8(offset + 8) != ' ') {
    out.push_back('.');
    AppendNamePart(out, block, offset + 8, 3, false);
  }
  return out;
}

}  // namespace kestrova::fat
