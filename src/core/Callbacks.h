#pragma once
// The progress callbacks through which engines report and receive
// cancellation. A non-zero answer stops the operation and becomes its result;
// the user interface answers STOP_BY_USER when the user cancelled.
#include <cstdint>

namespace kestrova {

// Which part of a scan an engine reports progress for. Its value is that
// part's share of the whole scan in percent, which the callbacks receive as
// weightPercent: a deep scan runs the quick engine as a 9 % prelude and then
// its sweep for 90 %; a quick scan on its own is the whole 100 %.
enum class ScanPhase : int32_t { kDeepPrelude = 9, kDeepSweep = 90, kWholeScan = 100 };

constexpr int32_t WeightOf(ScanPhase phase) { return static_cast<int32_t>(phase); }
constexpr bool IsPhase(int32_t weightPercent, ScanPhase phase) { return weightPercent == WeightOf(phase); }

using ScanProgressCallback = int32_t (*)(void* user, int32_t progress, int32_t weightPercent,
                                         int32_t remainingSeconds, uint64_t doneSectors,
                                         uint64_t totalSectors, uint64_t filesFound);

// destinationPath is UTF-8 and NUL-terminated.
using CopyProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t weightPercent, int32_t result,
                                         const char* destinationPath);

using PreviewProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t result);

using SearchProgressCallback = int32_t (*)(void* user, int32_t percent, int32_t reserved);

}  // namespace kestrova
