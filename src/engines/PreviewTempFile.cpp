/*
 * Chooses the temporary path a preview is extracted to. The record's extension is looked up in the
 * '|'-separated type lists, and the list it matches picks either the record's made-safe name or a
 * fixed name in the working folder.
 */
#include "engines/PreviewTempFile.h"

#include "core/Categories.h"
#include "core/Text.h"

namespace kestrova {

namespace {
// Paths this long are not made (the record is then previewed from memory).
constexpr size_t kMaxTempPath = 260;
}  // namespace

bool ListHasExtension(std::string_view list, std::string_view ext) {
  if (ext.empty()) return false;
  const std::string entry = "*." + ToLowerAscii(ext);
  size_t from = 0;
  while (from <= list.size()) {
    const size_t bar = list.find('|', from);
    const std::string_view item = list.substr(from, bar == std::string_view::npos ? list.npos : bar - from);
    if (item == entry) return true;
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  return false;
}

std::string PreviewTempPathFor(std::string_view workingFolder, std::string_view recordName) {
  const std::string_view ext = ExtensionOf(recordName);
  std::string path;
  if (ListHasExtension(kPreviewDocumentList, ext))
    path = std::string(workingFolder) + SafeFileName(recordName);
  if (ListHasExtension(kAudioList, ext) || ListHasExtension(kVideoList, ext))
    path = std::string(workingFolder) + "tmp.avi";
  if (ListHasExtension(kPhotoList, ext)) path = std::string(workingFolder) + "tmp.jpg";
  // A later match overrides an earlier one. An unmatched extension leaves the path empty, and so
  // does a path of 260 characters or more.
  return path.size() < kMaxTempPath ? path : std::string();
}

}  // namespace kestrova
