#pragma once
// The progress a quick scan reports: 1 at the start, a slow count while the
// folder walk runs (at most every 5 s), 80 when the walk is over and 100 at
// the end. As the prelude of a deep scan (ScanPhase::kDeepPrelude) the count
// runs from 21 upwards so it follows the deep scan's own stages. Any non-zero
// answer stops the scan.
#include <chrono>
#include <cstdint>

#include "core/Callbacks.h"
#include "core/ResultCode.h"

namespace kestrova::fat {

class QuickScanProgress {
 public:
  using Clock = std::chrono::steady_clock;

  QuickScanProgress(ScanProgressCallback callback, void* user, int32_t weight)
      : callback_(callback), user_(user), weight_(weight) {}

  Result Start();
  // Called after each folder; reports only when 5000 ms have passed.
  Result Tick() { return Tick(Clock::now()); }
  Result Tick(Clock::time_point now);
  Result WalkDone() { return Report(80, 10); }
  Result Finished() { return Report(100, 0); }

 private:
  Result Report(int32_t progress, int32_t remaining);

  ScanProgressCallback callback_;
  void* user_;
  int32_t weight_;
  Clock::time_point last_{};
  int32_t steps_ = 0;
};

}  // namespace kestrova::fat
