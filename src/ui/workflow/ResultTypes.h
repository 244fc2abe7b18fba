#pragma once
// How found files are grouped and described in the results page: the type a
// record is filed under, the texts of its list columns, and the name of a
// file-type option without its extension hint.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/FoundItemRecord.h"

namespace kestrova::ui {

// Records grouped by their type key, keys in ascending order.
using TypeMap = std::map<std::string, std::vector<FoundItemRecord>>;

// The lower-cased text after the last '.' of the name, with the spellings
// of one format folded together ("jpeg" files under "jpg"); "unknow" for a
// name without an extension.
std::string TypeKeyOf(std::string_view name);
TypeMap BuildTypeMap(const std::vector<FoundItemRecord>& records);

// A name of the language's section "TypeNames" ("Folder", "File",
// "ExtensionFiles"); `fallback` when the language lacks it.
std::string TypeNameText(const char* key, std::string_view fallback);

// The list's type column: "folder", the name's extension as written, or
// "file" (the two words in the chosen language).
std::string TypeColumnText(const FoundItemRecord& record);

// A FILETIME as "year-month-day hh:mm:ss" in the medium's own clock (no
// time-zone conversion); "    ----    " for 0.
std::string FileTimeText(uint64_t fileTime);

// "Bitmap (.bmp)" -> "Bitmap": the option's text cut before the blank that
// precedes its first '('.
std::string TrimOptionText(std::string_view text);

// True when `ext` is one of the '|'-separated extensions an option stands for.
bool OptionStandsFor(std::string_view userData, std::string_view ext);

}  // namespace kestrova::ui
