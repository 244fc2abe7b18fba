#include "ui/workflow/ResultTypes.h"

#include <cstdio>

#include "core/Text.h"

namespace kestrova::ui {

namespace {

struct Alias {
  std::string_view from;
  std::string_view to;
};

constexpr Alias kAliases[] = {{"jpeg", "jpg"}, {"tiff", "tif"}, {"scr", "pcx"},
                              {"midi", "mid"}, {"m4p", "m4a"},  {"docx", "doc"},
                              {"xlsx", "xls"}, {"pptx", "ppt"}, {"htm", "html"}};

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string TypeKeyOf(std::string_view name) {
  const std::string_view ext = ExtensionOf(name);
  if (ext.empty()) return "unknow";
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

std::string TypeColumnText(const FoundItemRecord& record) {
  if (record.isFolder != 0) return "folder";
  const std::string_view name = record.Name();
  if (name.find('.') == std::string_view::npos) return "file";
  return std::string(ExtensionOf(name));
}

std::string FileTimeText(uint64_t fileTime) {
  if (fileTime == 0) return "    ----    ";
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr int64_t kDaysFrom1601To1970 = 134774;
  const uint64_t seconds = fileTime / kTicksPerSecond;
  const int64_t days = static_cast<int64_t>(seconds / 86400) - kDaysFrom1601To1970;
  const unsigned inDay = static_cast<unsigned>(seconds % 86400);
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%lld-%u-%u %02u:%02u:%02u", static_cast<long long>(year), month, day,
                inDay / 3600, inDay / 60 % 60, inDay % 60);
  return text;
}

std::string TrimOptionText(std::string_view text) {
  const size_t paren = text.find('(');
  if (paren == std::string_view::npos || paren == 0 || text[paren - 1] != ' ') return std::string(text);
  return std::string(text.substr(0, paren - 1));
}

bool OptionStandsFor(std::string_view userData, std::string_view ext) {
  while (!userData.empty()) {
    const size_t bar = userData.find('|');
    if (EqualsNoCase(userData.substr(0, bar), ext)) return true;
    if (bar == std::string_view::npos) break;
    userData.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace kestrova::ui
