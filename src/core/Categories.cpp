#include "core/Categories.h"

#include "core/Text.h"

namespace kestrova {

const std::string& KnownExtensionList() {
  static const std::string list = std::string(kPhotoList) + "|" + std::string(kAudioList) + "|" +
                                  std::string(kDocumentList) + "|" + std::string(kVideoList) + "|" +
                                  std::string(kArchiveList);
  return list;
}

bool IsPhotoExtension(std::string_view ext) {
  if (ext.empty()) return false;
  std::string dotted(1, '.');
  dotted += ToLowerAscii(ext);  // not "." + ...: GCC 12 at -O3 warns falsely on that insert
  return kPhotoList.find(dotted) != std::string_view::npos;
}

const char* CategoryFolderOf(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  // A name ending in a dot has no extension; "." alone would match every list.
  if (dot == std::string_view::npos || dot + 1 == fileName.size()) return "others";
  const std::string dotted = ToLowerAscii(fileName.substr(dot));
  if (kPhotoList.find(dotted) != std::string_view::npos) return "photo";
  if (kAudioList.find(dotted) != std::string_view::npos) return "audio";
  if (kVideoList.find(dotted) != std::string_view::npos) return "video";
  if (kDocumentList.find(dotted) != std::string_view::npos) return "document";
  if (kArchiveList.find(dotted) != std::string_view::npos) return "archive";
  return "others";
}

}  // namespace kestrova
