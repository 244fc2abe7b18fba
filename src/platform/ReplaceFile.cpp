/*
 * A file is replaced through a sibling ".tmp": the temporary is written and synced, renamed over
 * the target, and then the folder is synced. RecoverReplacement completes a replacement when only
 * the temporary is left.
 */
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/FileHandle.h"

namespace kestrova::platform {

std::string ReplacementPath(const std::string& path) {
  // Appended, not "path + \".tmp\"": GCC 12 warns falsely on the operator.
  std::string temporary = path;
  temporary.append(".tmp");
  return temporary;
}

Result ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string temporary = ReplacementPath(path);
  Result r = kSuccess;
  {
    FileHandle file;
    r = file.CreateTruncate(temporary);
    if (r != kSuccess) return r;
    r = WriteAll(file, bytes.data(), bytes.size());
    // Syncing before the rename means the name never points at data that is not yet on the medium.
    if (r == kSuccess) r = file.Sync();
  }
  if (r == kSuccess && std::rename(temporary.c_str(), path.c_str()) != 0) r = ErrnoToResult(errno);
  // Any failure in writing, syncing or renaming removes the temporary, so RecoverReplacement never
  // installs a partial write.
  if (r != kSuccess) {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return r;
  }
  // The rename reaches the medium only with its folder.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  FileHandle dir;
  // A failure to open or sync the folder is ignored, since the file has already been replaced.
  if (dir.OpenReadOnly(parent.empty() ? std::string(1, '.') : parent.string()) == kSuccess) dir.Sync();
  return kSuccess;
}

void RecoverReplacement(const std::string& path) {
  std::error_code ec;
  const std::string temporary = ReplacementPath(path);
  if (!std::filesystem::exists(path, ec) && std::filesystem::exists(temporary, ec))
    std::filesystem::rename(temporary, path, ec);
}

}  // namespace kestrova::platform
