#pragma once
// Whether a found file's first data still matches the type its extension
// promises. Used by the quick and formatted engines to mark files whose
// content has most likely been overwritten.
#include <cstdint>
#include <string_view>

#include "engines/filetype/CarveContext.h"

namespace kestrova {

class SectorSource;

// 1 when the recognizer of the extension's row yields that row's type for
// `data` (or when no row carries the extension), 0 otherwise. `sector` is the
// absolute sector where the data starts; recognizers that read further
// sectors read them from `source` with `sectorSize`. The recognizers work in
// `context` (the caller's own), never in a sweep's.
int32_t CheckSignatureForExtension(CarveContext& context, const uint8_t* data, uint32_t length,
                                   std::string_view extension, SectorSource* source, int32_t sectorSize,
                                   uint64_t sector);

}  // namespace kestrova
