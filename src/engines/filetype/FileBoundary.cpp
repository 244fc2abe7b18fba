/*
 * Decides where a walk over a carved file must stop. IsMetadataSector matches file-system
 * structures by their leading bytes. IsFileBoundary steps through a chunk one sector at a time,
 * advances the shared carve context's current sector for each sector it examines, and stops at the
 * first sector that starts a recognized file or holds metadata.
 */
#include "engines/filetype/FileBoundary.h"

#include <cstring>
#include <string_view>

#include "engines/fatformat/IsFatDirectorySector.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/SignatureTable.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

// No shorter buffer is taken as metadata, which also keeps the fixed-offset reads below (an
// eight-byte name at offset 3, four-byte magics) inside the sector.
constexpr uint32_t kSmallestMetadataSector = 32;

// No length check here: the caller must have at least text.size() bytes at data.
bool StartsWith(const uint8_t* data, std::string_view text) {
  return std::memcmp(data, text.data(), text.size()) == 0;
}

bool IsBootSectorName(const uint8_t* sector) {
  // A short jump at byte 0 and a no-op at byte 2 must precede the eight-byte name field.
  if (sector[0] != 0xEB || sector[2] != 0x90) return false;
  const std::string_view name(reinterpret_cast<const char*>(sector) + 3, 8);
  return name == "MSDOS5.0" || name == "MSWIN4.0" || name == "MSWIN4.1" || name == "NTFS    " ||
         name == "EXFAT   ";
}

// A restart page of the NTFS log names its file system in UTF-16.
bool IsNtfsRestartPage(const uint8_t* sector, uint32_t length) {
  static constexpr std::string_view kNtfs16 = "N\0T\0F\0S\0"sv;
  // The UTF-16 name may sit anywhere in the sector.
  return StartsWith(sector, "RSTR") && ::memmem(sector, length, kNtfs16.data(), kNtfs16.size()) != nullptr;
}

}  // namespace

bool IsMetadataSector(const uint8_t* sector, uint32_t length) {
  if (sector == nullptr || length < kSmallestMetadataSector) return false;
  if (StartsWith(sector, "FILE") || StartsWith(sector, "INDX")) return true;
  if (IsNtfsRestartPage(sector, length)) return true;
  if (StartsWith(sector, "$\0S\0T\0A\0"sv)) return true;  // attribute-definition table
  if (IsBootSectorName(sector)) return true;
  return fat::IsFatDirectorySector(sector, length);
}

uint32_t IsFileBoundary(const uint8_t* chunk, uint32_t sectorCount, FileTypeCode ignored) {
  CarveContext& c = TheCarveContext();
  // A null chunk or an unset sector size reports no boundary and leaves currentSector untouched.
  if (chunk == nullptr || c.sectorSize <= 0) return sectorCount;
  const auto sectorSize = static_cast<uint32_t>(c.sectorSize);
  for (uint32_t i = 0; i < sectorCount; ++i) {
    // The counter moves before the test, so a boundary at index 2 still advances currentSector by
    // 3.
    ++c.currentSector;
    const uint8_t* sector = chunk + static_cast<size_t>(i) * sectorSize;
    const FileTypeCode code = RecognizeContent(sector, sectorSize);
    // A start of the ignored type still gets the metadata test.
    if ((code != kTypeNone && code != ignored) || IsMetadataSector(sector, sectorSize)) return i;
  }
  return sectorCount;
}

}  // namespace kestrova
