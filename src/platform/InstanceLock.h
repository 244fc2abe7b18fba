#pragma once
// The single-instance lock: an exclusive flock on a file, held by the first
// running instance until it ends. The kernel drops it when the process dies,
// so a crashed instance never blocks the next start.
#include <string>

#include "platform/FileHandle.h"

namespace kestrova::platform {

class InstanceLock {
 public:
  enum class State { kAcquired, kHeldElsewhere, kFailed };

  // Creates the file when needed and tries to take the lock without waiting.
  State Acquire(const std::string& path);
  bool Held() const { return file_.IsOpen(); }

 private:
  FileHandle file_;
};

}  // namespace kestrova::platform
