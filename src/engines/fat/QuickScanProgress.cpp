/*
 * Forwards scan progress to the callback: Start resets the timer and the step count, and each Tick
 * that comes 5000 ms or more after the last report adds a step to its phase's base.
 */
#include "engines/fat/QuickScanProgress.h"

namespace kestrova::fat {

namespace {
constexpr auto kReportInterval = std::chrono::milliseconds(5000);
}

Result QuickScanProgress::Report(int32_t progress, int32_t remaining) {
  if (callback_ == nullptr) return kSuccess;
  return callback_(user_, progress, weight_, remaining, 0, 0, 0);
}

Result QuickScanProgress::Start() {
  last_ = Clock::now();
  steps_ = 0;
  return Report(1, -1);
}

Result QuickScanProgress::Tick(Clock::time_point now) {
  if (now - last_ < kReportInterval) return kSuccess;
  last_ = now;
  ++steps_;
  // The remaining-time guess counts down but never below 0 (-1 would mean "no estimate").
  if (IsPhase(weight_, ScanPhase::kWholeScan)) return Report(1 + steps_, steps_ < 100 ? 100 - steps_ : 0);
  // Prelude steps report 21, 22 and so on, with -1 as the remaining value.
  if (IsPhase(weight_, ScanPhase::kDeepPrelude)) return Report(20 + steps_, -1);
  return kSuccess;
}

}  // namespace kestrova::fat
