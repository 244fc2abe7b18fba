#include "engines/filetype/CheckSignature.h"

#include "engines/filetype/SignatureTable.h"

namespace kestrova {

int32_t CheckSignatureForExtension(CarveContext& context, const uint8_t* data, uint32_t length,
                                   std::string_view extension, SectorSource* source, int32_t sectorSize,
                                   uint64_t sector) {
  const ActiveCarveContext active(context);
  context.sectorSize = sectorSize;
  context.source = source;
  context.startSector = sector;
  context.currentSector = sector;
  // A file-system record names its own start: no earlier stream can be
  // continuing into it.
  context.tsContinuation = false;

  const SignatureRow* row = RowForExtension(extension);
  if (row == nullptr) return 1;
  if (row->recognize == nullptr) return 0;
  return row->recognize(data, length) == row->code ? 1 : 0;
}

}  // namespace kestrova
