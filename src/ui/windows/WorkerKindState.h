#pragma once
// What a progress window shares with its worker, one set per window kind for
// the whole process. The lock guards the cancel flag and every control update
// the worker's progress handler makes; the cancel question holds it while it
// is open, so a worker that reaches its handler waits until it is answered.
#include <atomic>
#include <mutex>

#include "core/ResultCode.h"

namespace kestrova::ui {

struct WorkerKindState {
  std::mutex lock;
  bool cancel = false;  // written and read only under `lock`
  std::atomic<bool> finished{false};

  void Reset() {
    std::lock_guard guard(lock);
    cancel = false;
    finished = false;
  }
  bool Cancelled() {
    std::lock_guard guard(lock);
    return cancel;
  }
};

}  // namespace kestrova::ui
