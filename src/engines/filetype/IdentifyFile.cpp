/*
 * Fills the shared carve context for one identification, then lets RecognizeContent pick the type.
 * It runs the end rule of that type's first signature row, and the rule reads onward through the
 * context. A cancel during the rule shows up as the context's cancelCode once the rule returns.
 */
#include "engines/filetype/IdentifyFile.h"

#include <cinttypes>
#include <cstdio>

#include "engines/filetype/CarveContext.h"
#include "engines/filetype/SignatureTable.h"

namespace kestrova {

Result IdentifyFile(int32_t sectorSize, SectorSource* source, const uint8_t* data, uint32_t length,
                    uint64_t startSector, const CarveProgress& progress, IdentifiedFile& out) {
  // Reset first, so every early error leaves kTypeNone, size 0 and an empty name.
  out = IdentifiedFile{};
  if (data == nullptr || sectorSize <= 0 || sectorSize > kMaxCarveSectorSize) return kErrorInvalidParameter;
  CarveContext& c = TheCarveContext();
  c.sectorSize = sectorSize;
  c.source = source;
  c.startSector = startSector;
  c.currentSector = startSector;
  c.sectorsDone = progress.sectorsDone;
  c.totalSectors = progress.totalSectors;
  c.remainingSeconds = progress.remainingSeconds;
  c.filesFound = progress.filesFound;

  const FileTypeCode code = RecognizeContent(data, length);
  // Until a file other than a transport stream is carved, a packet grid met
  // next may merely continue the stream before it.
  c.tsContinuation = true;
  c.m2tsFollow = false;
  const SignatureRow* row = FirstRowForCode(code);
  if (row == nullptr || row->endRule == nullptr) return kErrorInvalidParameter;
  // From here on, only a transport stream keeps tsContinuation true.
  if (code != kTypeTs) c.tsContinuation = false;
  if (code == kTypeM2ts) c.m2tsFollow = true;

  std::snprintf(out.name, sizeof(out.name), "%" PRId64 ".%s", static_cast<int64_t>(startSector),
                row->extension);
  out.code = code;
  c.AllocateWorkBuffer();
  // Cleared before the rule, so a stop left from an earlier call is not reported again.
  c.cancelCode = 0;
  out.size = row->endRule(data, length);
  return c.cancelCode == STOP_BY_USER ? STOP_BY_USER : kSuccess;
}

}  // namespace kestrova
