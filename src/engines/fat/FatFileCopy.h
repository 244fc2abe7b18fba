#pragma once
// Copies one found file to a new file at its destination, reporting each
// chunk through the copy callback. A failed copy reports 100 % with its error
// code, so a front counting finished files stays right.
#include <cstdint>
#include <string>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/fat/FatVolume.h"

namespace kestrova::fat {

struct CopyProgress {
  CopyProgressCallback callback = nullptr;
  void* user = nullptr;
  int32_t weight = WeightOf(ScanPhase::kWholeScan);

  // A callback's answer; 0 when there is no callback.
  Result Report(int32_t percent, int32_t weightPercent, Result code, const std::string& path) const {
    return callback != nullptr ? callback(user, percent, weightPercent, code, path.c_str()) : kSuccess;
  }
};

// Creates the destination exclusively (a taken name gets "(n)"), then copies.
// Returns 0, a positive error (the partial file stays), or a callback's stop code.
Result CopyFileRecord(FatVolume& volume, const FoundItemRecord& record, const std::string& destination,
                      const CopyProgress& progress);

}  // namespace kestrova::fat
