/*
 * Files found records under one key per format and builds the results page's texts. TypeKeyOf
 * lower-cases an extension and folds it through a small alias table, and BuildTypeMap groups
 * records under those keys. The other helpers format the type column, FILETIMEs and file-type
 * option labels. Localized words come from the language store's TypeNames section, or the given
 * fallback when that text is empty.
 */
#include "ui/workflow/ResultTypes.h"

#include <cstdio>

#include "core/FileTime.h"
#include "core/Text.h"
#include "ui/skin/LanguageTexts.h"

namespace kestrova::ui {

namespace {

struct Alias {
  std::string_view from;
  std::string_view to;
};

// Each spelling maps in one step, and no target is itself an alias source.
constexpr Alias kAliases[] = {{"jpeg", "jpg"}, {"tiff", "tif"}, {"scr", "pcx"},
                              {"midi", "mid"}, {"m4p", "m4a"},  {"docx", "doc"},
                              {"xlsx", "xls"}, {"pptx", "ppt"}, {"htm", "html"}};

}  // namespace

std::string TypeKeyOf(std::string_view name) {
  const std::string_view ext = ExtensionOf(name);
  if (ext.empty()) return "unknow";
  // The extension is lowered before the alias lookup, so "Photo.JPEG" is filed under "jpg".
  std::string key = ToLowerAscii(ext);
  for (const Alias& alias : kAliases) {
    if (key == alias.from) return std::string(alias.to);
  }
  return key;
}

TypeMap BuildTypeMap(const std::vector<FoundItemRecord>& records) {
  TypeMap map;
  for (const FoundItemRecord& record : records) map[TypeKeyOf(record.Name())].push_back(record);
  return map;
}

std::string TypeNameText(const char* key, std::string_view fallback) {
  LanguageStrings& store = UiLanguage();
  std::string text = store.Text(store.Section("TypeNames"), key);
  return text.empty() ? std::string(fallback) : text;
}

std::string TypeColumnText(const FoundItemRecord& record) {
  if (record.isFolder != 0) return TypeNameText("Folder", "folder");
  const std::string_view name = record.Name();
  if (name.find('.') == std::string_view::npos) return TypeNameText("File", "file");
  return std::string(ExtensionOf(name));
}

std::string FileTimeText(uint64_t fileTime) {
  CalendarTime t;
  // Any time the conversion rejects shows as the dash placeholder.
  if (!FileTimeToCalendar(fileTime, t)) return "    ----    ";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

std::string TrimOptionText(std::string_view text) {
  const size_t paren = text.find('(');
  // Only a '(' right after a blank is cut, so "Bitmap(.bmp)" and "(x)" come back unchanged.
  if (paren == std::string_view::npos || paren == 0 || text[paren - 1] != ' ') return std::string(text);
  return std::string(text.substr(0, paren - 1));
}

bool OptionStandsFor(std::string_view userData, std::string_view ext) {
  while (!userData.empty()) {
    const size_t bar = userData.find('|');
    // With no '|' left, substr(0, npos) takes the rest, so "jpg|jpeg" matches "JPEG" on its second
    // piece, ignoring case.
    if (EqualsNoCase(userData.substr(0, bar), ext)) return true;
    if (bar == std::string_view::npos) break;
    userData.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace kestrova::ui
