/*
 * Picks and creates destination files without overwriting: a taken name is retried as
 * NumberedPath(path, n) for n from 1 upward. UnfinishedFile deletes its file on destruction unless
 * Finish saw kSuccess, and EnsureFolder prepares the folder first.
 */
#include "engines/RecoveredFile.h"

#include <filesystem>
#include <system_error>

#include "core/RecoverDestination.h"

namespace kestrova {

namespace {

// Past this many numbered names something is wrong with the folder.
constexpr int kMaxNumberedNames = 1000000;

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::string UniqueDestination(const std::string& path) {
  if (!PathExists(path)) return path;
  for (int n = 1; n < kMaxNumberedNames; ++n) {
    std::string candidate = NumberedPath(path, n);
    if (!PathExists(candidate)) return candidate;
  }
  // When every numbered name up to 999,999 is taken, the original path is returned.
  return path;
}

Result CreateUniqueFile(const std::string& path, FileHandle& out, std::string& createdPath) {
  createdPath = path;
  Result r = out.CreateNew(path);
  // Only kErrorFileExists moves on to the next number. Any other error ends the loop, and
  // createdPath then names the path that failed.
  for (int n = 1; r == kErrorFileExists && n < kMaxNumberedNames; ++n) {
    createdPath = NumberedPath(path, n);
    r = out.CreateNew(createdPath);
  }
  return r;
}

UnfinishedFile::~UnfinishedFile() {
  if (kept_) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

Result EnsureFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ErrnoToResult(ec.value());
  return std::filesystem::is_directory(folder, ec) ? kSuccess : kErrorPathNotFound;
}

}  // namespace kestrova
