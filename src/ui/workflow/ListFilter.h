#pragma once
// The filter over the results list: a part of the name, a size range and a
// range of modification dates, each optional. The texts come from the
// filter bar; a text that cannot be read is reported, not ignored silently.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/FoundItemRecord.h"

namespace kestrova::ui {

struct ListFilter {
  std::string name;  // matched anywhere in the name, without case
  std::optional<uint64_t> minBytes, maxBytes;
  std::optional<uint64_t> fromTime, toTime;  // FILETIME, inclusive; toTime is the end of its day

  bool Empty() const { return name.empty() && !minBytes && !maxBytes && !fromTime && !toTime; }
  bool Matches(const FoundItemRecord& record) const;
};

// "500", "100 KB", "1.5 MB", "2g" -> bytes; nothing for empty text; false for
// text that is no size.
bool ParseSizeText(std::string_view text, std::optional<uint64_t>& bytes);
// "2026-12-13" -> the FILETIME of that day's start (or its last moment when
// `endOfDay`); nothing for empty text; false for text that is no date.
bool ParseDateText(std::string_view text, bool endOfDay, std::optional<uint64_t>& fileTime);

}  // namespace kestrova::ui
