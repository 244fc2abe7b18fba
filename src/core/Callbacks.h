#pragma once
// The progress callbacks through which engines report and receive
// cancellation. A non-zero answer stops the operation and becomes its result;
// the user interface answers STOP_BY_USER when the user cancelled.
#include <cstdint>

namespace kestrova {

using ScanProgressCallback = int32_t (*)(void* user, int32_t progress, int32_t weightPercent,
                                         int32_t remainingSeconds, uint64_t doneSectors,
                                         uint64_t totalSectors, uint64_t filesFound);

// destinationPath is UTF-8 and NUL-terminated.
using CopyProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t weightPercent, int32_t result,
                                         const char* destinationPath);

using PreviewProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t result);

using SearchProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t reserved);

}  // namespace kestrova
