#pragma once
// Where a recovered file goes, and how it is created there. Names come from
// the medium and are untrusted: each becomes one safe path component, so a
// file never lands outside the output folder, and a file that exists is
// never replaced: the new one gets "(1)", "(2)", ... before its extension
// (engines/RecoveredFile.h creates it).
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

// output folder + "/" + category folder of the name + "/" + the name made safe.
std::string BuildRecoverDestination(std::string_view outputFolder, std::string_view recordName);

// `path` with "(n)" put before the extension of its last component:
// "a/b/name.ext" -> "a/b/name(n).ext". The name is shortened (at a character
// boundary) when the result would not fit in 255 bytes.
std::string NumberedPath(std::string_view path, int n);

// Separators ('/' or '\\') in `path`, its last character not counted.
int32_t CountPathSeparators(std::string_view path);

// Joins a folder and a name from a medium (made safe) with one '/'.
std::string JoinSafe(std::string_view folder, std::string_view untrustedName);

}  // namespace kestrova
