/*
 * Converts FILETIME values to timespec and applies them to the path itself with utimensat, leaving
 * the access time untouched when it is unknown.
 */
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrova::platform {

namespace {

// 1601-01-01 to 1970-01-01 in 100 ns ticks.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

timespec ToTimespec(uint64_t fileTime) {
  timespec t{};
  if (fileTime < kUnixEpochTicks) {
    // Before 1970: the medium's clock was wrong; the epoch is the nearest truth.
    return t;
  }
  // For example, kUnixEpochTicks + 15,000,000 ticks gives 1 s and 500,000,000 ns.
  const uint64_t ticks = fileTime - kUnixEpochTicks;
  t.tv_sec = static_cast<time_t>(ticks / 10000000ull);
  t.tv_nsec = static_cast<long>((ticks % 10000000ull) * 100);
  return t;
}

}  // namespace

Result SetFileTimes(const std::string& path, uint64_t writeFileTime, uint64_t accessFileTime) {
  if (writeFileTime == 0) return kSuccess;
  // utimensat takes the access time first and the modification time second.
  timespec times[2];
  times[1] = ToTimespec(writeFileTime);
  if (accessFileTime != 0) {
    times[0] = ToTimespec(accessFileTime);
  } else {
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is; tv_sec is then ignored.
    times[0].tv_nsec = UTIME_OMIT;
  }
  // With AT_SYMLINK_NOFOLLOW a symbolic link gets its own times set, not its target's.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return LastErrorResult();
  return kSuccess;
}

}  // namespace kestrova::platform
