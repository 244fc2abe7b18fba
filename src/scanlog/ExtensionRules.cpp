/*
 * Decides from a record name's extension whether a listing hides it or a search finds it. Each
 * check lower-cases the text from the last dot into a caller's stack buffer and looks it up by
 * substring search. A dotted extension therefore matches wherever it occurs inside the list or
 * pattern text.
 */
#include "scanlog/ExtensionRules.h"

#include <algorithm>

#include "core/Categories.h"
#include "core/Text.h"

namespace kestrova {

std::string_view DottedExtension(std::string_view name, ExtensionBuffer& buffer) {
  const size_t dot = name.rfind('.');
  // A trailing dot is no extension: "." alone would occur in every pattern.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  const std::string_view dotted = name.substr(dot);
  // Longer extensions are cut to the buffer, which has room for a whole record name.
  const size_t n = std::min(dotted.size(), buffer.size());
  for (size_t i = 0; i < n; ++i) buffer[i] = ToLowerAscii(dotted[i]);
  return {buffer.data(), n};
}

bool IsDamagedPhoto(std::string_view name, int32_t isFolder, int32_t isIntact) {
  if (isFolder != 0 || isIntact != 0) return false;
  ExtensionBuffer buffer;
  const std::string_view dotted = DottedExtension(name, buffer);
  // A non-folder, non-intact record is hidden only when its extension appears in the photo list.
  return !dotted.empty() && kPhotoList.find(dotted) != std::string_view::npos;
}

bool MatchesSearchPattern(std::string_view name, int32_t isIntact, std::string_view pattern, bool others) {
  ExtensionBuffer buffer;
  const std::string_view dotted = DottedExtension(name, buffer);
  if (dotted.empty()) return others;
  // A damaged photo never matches, even when the pattern names its extension.
  if (isIntact == 0 && kPhotoList.find(dotted) != std::string_view::npos) return false;
  if (pattern.find(dotted) != std::string_view::npos) return true;
  // Others mode also takes any extension absent from every known category list.
  return others && KnownExtensionList().find(dotted) == std::string_view::npos;
}

}  // namespace kestrova
