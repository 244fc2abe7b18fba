#include "ui/workflow/SearchPattern.h"

#include <string_view>

#include "core/Categories.h"

namespace kestrova::ui {

namespace {

std::string WildcardList(const std::vector<std::string>& chosenExtensions) {
  std::string list;
  if (chosenExtensions.empty()) {
    for (std::string_view category : {kPhotoList, kAudioList, kVideoList, kDocumentList, kArchiveList}) {
      if (!list.empty()) list += '|';
      list += category;
    }
    return list;
  }
  for (const std::string& extension : chosenExtensions) {
    if (!list.empty()) list += '|';
    list += "*.";
    list += extension;
  }
  return list;
}

// Wildcards become the engines' pattern form: "*" stands for any text, an
// escaped "\*" for nothing, and the characters with a meaning of their own
// in that form are escaped.
std::string RewriteWildcards(std::string_view list) {
  std::string out;
  out.reserve(list.size() * 2);
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '*') {
      if (i == 0 || list[i - 1] != '\\') out += '.';
      continue;
    }
    if (std::string_view(".^$+?{}[]").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string BuildSearchPattern(const std::vector<std::string>& chosenExtensions) {
  return RewriteWildcards(WildcardList(chosenExtensions));
}

}  // namespace kestrova::ui
