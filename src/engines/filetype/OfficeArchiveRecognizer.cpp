#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/Text.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kLocalHeader = "PK\x03\x04"sv;
constexpr std::string_view kCentralHeader = "PK\x01\x02"sv;
constexpr std::string_view kEndOfCentralDirectory = "PK\x05\x06"sv;
constexpr uint64_t kLocalNameLength = 26;
constexpr uint64_t kLocalName = 30;
constexpr uint64_t kCentralNameLength = 28;
constexpr uint64_t kCentralName = 46;

// Bytes kept from the end of one window in front of the next, so that a
// signature split between two reads is still found.
constexpr uint64_t kCarryBytes = 4;
constexpr int32_t kSectorsPerWindow = 4;
constexpr int kMaxWindows = 5;

struct PartKind {
  std::string_view prefix;
  FileTypeCode code;
};
constexpr std::array<PartKind, 3> kPartFolders = {{
    {"word", kTypeDocx},
    {"ppt", kTypePptx},
    {"xl", kTypeXlsx},
}};

// The offset of the first `pattern` at or after `from` that ends before
// `limit`, or `limit` when there is none.
uint64_t Find(const ByteReader& r, uint64_t from, uint64_t limit, std::string_view pattern) {
  for (uint64_t off = from; off + pattern.size() <= limit; ++off)
    if (r.Matches(off, pattern)) return off;
  return limit;
}

FileTypeCode TypeFromEntryName(const ByteReader& r, uint64_t nameLengthField, uint64_t name) {
  const uint64_t nameLength = r.u16le(nameLengthField);
  for (const PartKind& kind : kPartFolders) {
    if (nameLength < kind.prefix.size() || !r.Has(name, kind.prefix.size())) continue;
    bool same = true;
    for (size_t i = 0; i < kind.prefix.size() && same; ++i)
      same = ToLowerAscii(static_cast<char>(r.u8(name + i))) == kind.prefix[i];
    if (same) return kind.code;
  }
  return kTypeNone;
}

// Alternates between the local headers and the central-directory headers
// that lie before the end record (anywhere when the window has none); the
// first entry name under word/, ppt/ or xl/ decides.
FileTypeCode TypeFromWindow(const ByteReader& window) {
  const uint64_t size = window.size();
  const uint64_t end = Find(window, 0, size, kEndOfCentralDirectory);
  const uint64_t limit = end < size ? end : size;
  uint64_t local = Find(window, 0, limit, kLocalHeader);
  uint64_t central = Find(window, 0, limit, kCentralHeader);
  while (local < limit || central < limit) {
    if (local < limit) {
      if (const FileTypeCode c = TypeFromEntryName(window, local + kLocalNameLength, local + kLocalName);
          c != kTypeNone)
        return c;
      local = Find(window, local + 1, limit, kLocalHeader);
    }
    if (central < limit) {
      if (const FileTypeCode c =
              TypeFromEntryName(window, central + kCentralNameLength, central + kCentralName);
          c != kTypeNone)
        return c;
      central = Find(window, central + 1, limit, kCentralHeader);
    }
  }
  return kTypeNone;
}

}  // namespace

FileTypeCode RecognizeOfficeArchive(const uint8_t* data, uint32_t length) {
  const ByteReader first = recognizer::View(data, length);
  if (first.size() < 31 || !first.Matches(0, kLocalHeader)) return kTypeNone;

  CarveContext& context = TheCarveContext();
  const int32_t sectorSize = context.sectorSize;
  if (sectorSize <= 0 || sectorSize > kMaxCarveSectorSize) return kTypeNone;
  const auto sectorBytes = static_cast<uint64_t>(sectorSize);
  uint8_t* window = context.RecognizerScratch(kCarryBytes + kSectorsPerWindow * sectorBytes);
  std::memset(window, 0, kCarryBytes);
  // A small archive at the very end of the medium still gets typed from the
  // sectors that exist.
  uint64_t left = context.SectorsLeftFromCurrent();
  for (int w = 0; w < kMaxWindows && left > 0; ++w) {
    const auto sectors = static_cast<int32_t>(std::min<uint64_t>(kSectorsPerWindow, left));
    if (!context.ReadFromCurrent(int64_t{w} * kSectorsPerWindow, sectors, window + kCarryBytes))
      return kTypeNone;
    const uint64_t bytes = kCarryBytes + static_cast<uint64_t>(sectors) * sectorBytes;
    if (const FileTypeCode code = TypeFromWindow(ByteReader(window, bytes)); code != kTypeNone) return code;
    std::memmove(window, window + bytes - kCarryBytes, kCarryBytes);
    left -= static_cast<uint64_t>(sectors);
  }
  return kTypeNone;
}

}  // namespace kestrova
