#pragma once
// Names and measures the file that starts at one sector: the recognizers of
// the signature table decide its type, the type's end rule its size.
#include <cstddef>
#include <cstdint>

#include "core/ResultCode.h"
#include "engines/filetype/FileTypeCode.h"

namespace kestrova {

class SectorSource;

inline constexpr size_t kIdentifiedNameBytes = 260;

// The scan's figures at the time of the identification, passed through to
// the progress callback while an end rule walks.
struct CarveProgress {
  uint64_t sectorsDone = 0;
  uint64_t totalSectors = 0;
  int32_t remainingSeconds = -1;
  uint64_t filesFound = 0;
};

struct IdentifiedFile {
  char name[kIdentifiedNameBytes] = {};  // "<start sector>.<extension>", as 2048.jpg
  FileTypeCode code = kTypeNone;
  uint64_t size = 0;  // bytes from the start of the sector
};

// 0 when a file was recognized and measured; kErrorInvalidParameter when no recognizer claims
// the sector or its type is never carved (exe, dll, sys, gho);
// STOP_BY_USER when the progress callback answered it while the end rule
// ran. Another non-zero answer only ends the rule early (result 0, the size
// measured so far). `data` holds the sector (`length` bytes, one sector).
Result IdentifyFile(int32_t sectorSize, SectorSource* source, const uint8_t* data, uint32_t length,
                    uint64_t startSector, const CarveProgress& progress, IdentifiedFile& out);

}  // namespace kestrova
