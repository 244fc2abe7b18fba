/*
 * Recognizes compound-file documents by their header signature and then tries to name the
 * application type, falling back to the generic code whenever it cannot. The first check reads the
 * sector after the header for a first-stream signature. The second reads the first directory
 * sector and checks the root entry's class identifier, then the entry names. Every read goes
 * through the thread's carve context relative to `currentSector`, so that must be the header's own
 * sector. RecognizeFla matches a shorter signature prefix and makes no further reads.
 */
#include <array>
#include <cstdint>
#include <string_view>

#include "engines/filetype/CarveContext.h"
#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;
constexpr uint64_t kFirstDirectorySectorField = 48;
constexpr uint64_t kRootClassIdOffset = 80;
constexpr uint32_t kDirectoryEntryBytes = 128;

// Class identifiers as stored on disk (first three groups little-endian).
constexpr std::string_view kWordClass = "\x06\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv;
constexpr std::string_view kExcelClass = "\x20\x08\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv;
constexpr std::string_view kExcel5Class =
    "\x10\x08\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"sv;
constexpr std::string_view kPowerPointClass =
    "\x10\x8D\x81\x64\x9B\x4F\xCF\x11\x86\xEA\x00\xAA\x00\xB9\x29\xE8"sv;

struct StreamKind {
  std::string_view name;
  FileTypeCode code;
};
// Entries are scanned in directory order, and within each entry these names are tried in array
// order; the first hit wins.
constexpr std::array<StreamKind, 3> kMainStreams = {{
    {"WordDocument", kTypeDoc},
    {"Workbook", kTypeXls},
    {"PowerPoint Document", kTypePpt},
}};

// The first sector of the first stream: a Word file information block or a
// BIFF8 beginning-of-file record give the kind away at once.
FileTypeCode TypeFromFirstStream(const ByteReader& r) {
  if (r.u16le(0) == 0xA5EC) return kTypeDoc;
  // All three 16-bit fields must match.
  if (r.u16le(0) == 0x0809 && r.u16le(2) == 0x0010 && r.u16le(4) == 0x0600) return kTypeXls;
  return kTypeNone;
}

FileTypeCode TypeFromRootClass(const ByteReader& r) {
  // Sixteen bytes at this offset of the directory sector, which fall inside its first entry, are
  // compared byte for byte with the stored identifiers.
  const auto id = r.Slice(kRootClassIdOffset, 16);
  const std::string_view cls(reinterpret_cast<const char*>(id.data()), id.size());
  if (cls == kWordClass) return kTypeDoc;
  if (cls == kExcelClass || cls == kExcel5Class) return kTypeXls;
  if (cls == kPowerPointClass) return kTypePpt;
  return kTypeNone;
}

// True when the UTF-16 name at `offset` begins with `ascii`, letters compared
// without regard to case.
bool NameBeginsWith(const ByteReader& r, uint64_t offset, std::string_view ascii) {
  // This is a prefix test, so a longer name starting with the same letters also matches. Only
  // ASCII A–Z are folded; other code units must match exactly.
  if (!r.Has(offset, 2 * ascii.size())) return false;
  const auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (size_t i = 0; i < ascii.size(); ++i)
    if (lower(r.u16le(offset + 2 * i)) != lower(static_cast<uint8_t>(ascii[i]))) return false;
  return true;
}

FileTypeCode TypeFromDirectoryNames(const ByteReader& r) {
  // Steps over whole 128-byte entries only; a 512-byte sector holds 4.
  for (uint64_t entry = 0; r.Has(entry, kDirectoryEntryBytes); entry += kDirectoryEntryBytes)
    for (const StreamKind& kind : kMainStreams)
      if (NameBeginsWith(r, entry, kind.name)) return kind.code;
  return kTypeNone;
}

FileTypeCode TypeCompoundDocument(const ByteReader& header) {
  CarveContext& context = TheCarveContext();
  const int32_t sectorSize = context.sectorSize;
  // An unusable sector size stops refinement, and the generic code is returned.
  if (sectorSize <= 0 || sectorSize > kMaxCarveSectorSize) return kTypeOle;
  // One sector of shared scratch is reused for both reads below.
  uint8_t* sector = context.RecognizerScratch(static_cast<size_t>(sectorSize));
  const ByteReader r(sector, static_cast<size_t>(sectorSize));

  // Compound-file sector x lies at source sector current + 1 + x.
  if (!context.ReadFromCurrent(1, 1, sector)) return kTypeOle;
  if (const FileTypeCode code = TypeFromFirstStream(r); code != kTypeNone) return code;

  // A header cut before its directory-sector field cannot lead any further.
  if (!header.Has(kFirstDirectorySectorField, 4)) return kTypeOle;
  const uint32_t firstDirectorySector = header.u32le(kFirstDirectorySectorField);
  // Widening to 64 bits before adding keeps a field of 0xFFFFFFFF from wrapping; a field of 3
  // reads source sector current + 4.
  if (!context.ReadFromCurrent(int64_t{1} + firstDirectorySector, 1, sector)) return kTypeOle;
  if (const FileTypeCode code = TypeFromRootClass(r); code != kTypeNone) return code;
  if (const FileTypeCode code = TypeFromDirectoryNames(r); code != kTypeNone) return code;
  return kTypeOle;
}

}  // namespace

FileTypeCode RecognizeCompoundDocument(const uint8_t* data, uint32_t length) {
  const ByteReader r = recognizer::View(data, length);
  // Without the signature no read is made, and kTypeNone lets other recognizers try.
  if (!r.Matches(0, kCompoundFileMagic)) return kTypeNone;
  return TypeCompoundDocument(r);
}

FileTypeCode RecognizeFla(const uint8_t* data, uint32_t length) {
  const ByteReader r = recognizer::View(data, length);
  // At least 16 bytes and the first four signature bytes are required; nothing else is checked.
  return r.size() >= 16 && r.Matches(0, kCompoundFileMagic.substr(0, 4)) ? kTypeFla : kTypeNone;
}

}  // namespace kestrova
