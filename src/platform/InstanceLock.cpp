/*
 * Acquire takes the lock with a non-blocking exclusive flock. The open file is kept in file_ only
 * when the lock succeeds.
 */
#include "platform/InstanceLock.h"

#include <sys/file.h>

#include <cerrno>

namespace kestrova::platform {

InstanceLock::State InstanceLock::Acquire(const std::string& path) {
  FileHandle file;
  if (file.OpenReadWriteCreate(path) != kSuccess) return State::kFailed;
  int rc = 0;
  do {
    rc = ::flock(file.fd(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  // EWOULDBLOCK means the lock is already held through another open of the file; any other error
  // gives kFailed.
  if (rc != 0) return errno == EWOULDBLOCK ? State::kHeldElsewhere : State::kFailed;
  file_ = std::move(file);
  return State::kAcquired;
}

}  // namespace kestrova::platform
