#include "ui/workflow/ImageName.h"

#include "core/Text.h"

namespace kestrova::ui {

namespace {

// "100MB", "32GB": whole units, rounded, as people label media.
std::string CompactSize(int64_t bytes) {
  constexpr int64_t kMiB = 1024 * 1024, kGiB = 1024 * kMiB;
  if (bytes >= kGiB) return std::to_string((bytes + kGiB / 2) / kGiB) + "GB";
  if (bytes >= kMiB) return std::to_string((bytes + kMiB / 2) / kMiB) + "MB";
  return std::to_string((bytes + 512) / 1024) + "KB";
}

}  // namespace

std::string SuggestedImageName(const std::string& device, const std::string& fileSystem, int64_t bytes,
                               const std::string& date) {
  const size_t slash = device.rfind('/');
  std::string name = slash == std::string::npos ? device : device.substr(slash + 1);
  if (name.empty()) name = "disk";
  if (!fileSystem.empty()) name += "-" + fileSystem;
  name += "-" + CompactSize(bytes) + "-" + date + ".img";
  // The file system name comes from the medium: never a separator or a
  // control character in a file name.
  return SafeFileName(name);
}

}  // namespace kestrova::ui
