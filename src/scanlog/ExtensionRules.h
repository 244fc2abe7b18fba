#pragma once
// Which records a folder listing hides and which a search finds, decided by
// the extension of the record's name. These run once per record of a scan
// log, so they work on views and a caller's buffer and never allocate.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/FoundItemRecord.h"

namespace kestrova {

using ExtensionBuffer = std::array<char, kRecordNameCapacity + 1>;

// "." and the lower-cased text after the last '.' of `name`, kept in
// `buffer`; empty when the name has no dot or ends with one.
std::string_view DottedExtension(std::string_view name, ExtensionBuffer& buffer);

// A damaged photo: a file whose photo data did not survive. Listings leave
// it out because it could not be shown or used.
bool IsDamagedPhoto(std::string_view name, int32_t isFolder, int32_t isIntact);

// Whether a file record matches a search pattern of "*.ext" wildcards. In
// "others" mode a file also matches when its extension is in none of the
// known category lists, or when it has no extension.
bool MatchesSearchPattern(std::string_view name, int32_t isIntact, std::string_view pattern, bool others);

}  // namespace kestrova
