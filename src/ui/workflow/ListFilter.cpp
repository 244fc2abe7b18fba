/*
 * Reads the filter bar's size and date texts into optional bounds, and tests records against the
 * filter. Each parse clears its output first, so a false return never leaves a bound behind, and
 * empty text is success with no bound. Matches applies the name, size and date tests in turn, and
 * any set bound excludes records that cannot meet it.
 */
#include "ui/workflow/ListFilter.h"

#include <cmath>
#include <cstdlib>

#include "core/FileTime.h"
#include "core/Text.h"

namespace kestrova::ui {

namespace {

// Only spaces and tabs are trimmed, from both ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ListFilter::Matches(const FoundItemRecord& record) const {
  if (!name.empty()) {
    const std::string lowered = ToLowerAscii(record.Name());
    if (lowered.find(ToLowerAscii(name)) == std::string::npos) return false;
  }
  // Folders have no size of their own: a size range lists files only.
  if ((minBytes || maxBytes) && record.isFolder != 0) return false;
  if (minBytes && record.fileSize < *minBytes) return false;
  if (maxBytes && record.fileSize > *maxBytes) return false;
  // A file without a known time cannot be said to lie in a date range.
  if ((fromTime || toTime) && record.writeTime == 0) return false;
  if (fromTime && record.writeTime < *fromTime) return false;
  if (toTime && record.writeTime > *toTime) return false;
  return true;
}

bool ParseSizeText(std::string_view text, std::optional<uint64_t>& bytes) {
  bytes.reset();
  text = Trimmed(text);
  if (text.empty()) return true;
  size_t end = 0;
  // The number is the leading run of digits, dots and commas; what follows, trimmed and lowered,
  // is the unit.
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ','))
    ++end;
  if (end == 0) return false;
  std::string number(text.substr(0, end));
  for (char& c : number)
    if (c == ',') c = '.';  // "1,5 MB" as German users write it
  char* stop = nullptr;
  const double value = std::strtod(number.c_str(), &stop);
  // strtod must use every character, so "1.2.3" or "1,5,0" stops early and fails.
  if (stop != number.c_str() + number.size() || !std::isfinite(value)) return false;
  const std::string unit = ToLowerAscii(Trimmed(text.substr(end)));
  double scale = 1;
  // Units are binary: "1.5 MB" gives 1.5 × 1048576 = 1572864 bytes, and "2g" gives 2147483648.
  if (unit.empty() || unit == "b" || unit == "bytes" || unit == "byte") {
    scale = 1;
  } else if (unit == "k" || unit == "kb") {
    scale = 1024.0;
  } else if (unit == "m" || unit == "mb") {
    scale = 1024.0 * 1024;
  } else if (unit == "g" || unit == "gb") {
    scale = 1024.0 * 1024 * 1024;
  } else if (unit == "t" || unit == "tb") {
    scale = 1024.0 * 1024 * 1024 * 1024;
  } else {
    return false;
  }
  const double result = value * scale;
  if (result >= 1.8e19) return false;
  bytes = static_cast<uint64_t>(std::llround(result));
  return true;
}

bool ParseDateText(std::string_view text, bool endOfDay, std::optional<uint64_t>& fileTime) {
  fileTime.reset();
  text = Trimmed(text);
  if (text.empty()) return true;
  CalendarTime t;
  int* fields[] = {&t.year, &t.month, &t.day};
  size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    if (f > 0) {
      if (at >= text.size() || (text[at] != '-' && text[at] != '.' && text[at] != '/')) return false;
      ++at;
    }
    const size_t start = at;
    int value = 0;
    // A field takes at most four digits, so "20261-1-1" stops after "2026" and fails on the '1'
    // where a separator must be; fields are always read as year, month, day.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return false;
    *fields[f] = value;
  }
  // Trailing text such as a time of day makes the whole date invalid.
  if (at != text.size()) return false;
  if (endOfDay) {
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
    t.millisecond = 999;
  }
  const uint64_t value = CalendarToFileTime(t);
  // A result of 0 counts as no date; the filter treats writeTime 0 as an unknown time.
  if (value == 0) return false;
  // 999 ms reaches only the start of the last millisecond; 9999 more 100 ns ticks give
  // 23:59:59.9999999, so toTime takes in every time of that day.
  fileTime = endOfDay ? value + 9999 : value;  // the day's last 100 ns tick
  return true;
}

}  // namespace kestrova::ui
